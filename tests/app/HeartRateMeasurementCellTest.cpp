// The measurement card: its texts and pictures from a stored measurement, the press and editing
// looks, and pictures of cards at both screen sizes.
#include "app/history/HeartRateMeasurementCell.h"

#include "ViewTestSupport.h"
#include "app/views/AttributedLabel.h"
#include "database/StoreTestFixture.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "support/Screenshots.h"

#include <QMouseEvent>

using Measurement = KDDatabaseHeartRateMeasurement;

namespace {
// Channels may differ by one, since colours built from floats round to whole 0 to 255 values.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1;
}

// A table of cards, as the history shows them.
class Cards : public TableViewDataSource {
public:
    // The table gets one section whose row count is the list's size. Each row's card is filled
    // from the measurement at that row.
    explicit Cards(QList<Measurement::Ptr> measurements) : m_measurements(std::move(measurements)) {}
    int tableViewNumberOfRowsInSection(TableView *, int) override { return int(m_measurements.size()); }
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *table, const IndexPath &path) override
    {
        // The cast holds because the only factory registered for kReuseIdentifier makes
        // HeartRateMeasurementCell.
        auto *cell = static_cast<HeartRateMeasurementCell *>(
            table->dequeueReusableCellWithIdentifier(HeartRateMeasurementCell::kReuseIdentifier));
        cell->setHeartRateMeasurement(m_measurements[path.row]);
        return cell;
    }
    // Every row is editable, which lets the table offer the delete button that puts a card into
    // editing.
    bool tableViewCanEditRowAtIndexPath(TableView *, const IndexPath &) override { return true; }

private:
    QList<Measurement::Ptr> m_measurements;
};
}

// Dates are checked in the German short format, for example 03.05.13 08:05. The profile saved at
// construction, before SetUp changes it, is put back in TearDown.
class HeartRateMeasurementCellTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        DeviceProfile profile = m_savedProfile;
        profile.locale = QLocale(QLocale::German, QLocale::Germany);
        DeviceProfile::setCurrent(profile);
    }
    void TearDown() override
    {
        DeviceProfile::setCurrent(m_savedProfile);
        StoreTest::TearDown();
    }

    // The measurement is built without attaching it to any user, since the cell only reads its
    // rate, type and date.
    static Measurement::Ptr measurement(std::optional<int> rate, std::optional<int> type, const QDateTime &date)
    {
        Measurement::Ptr m = Measurement::createEntity();
        m->setHeartRateValue(rate);
        m->setMeasurementType(type);
        m->setDate(date);
        return m;
    }

    DeviceProfile m_savedProfile = DeviceProfile::current();
    ScopedApplicationStyleSheet sheet;
    AnimationClock clock;
};

TEST_F(HeartRateMeasurementCellTest, ShowsTheMeasurementsDateFigureUnitAndType)
{
    struct Case {
        std::optional<int> type;
        QString title;
        QString icon; // the bundle picture shown, "" for none
    };
    // Types 1 to 5 have titles and light-grey icons. No type gives an empty title and no picture,
    // and that case comes last so the cell must clear what type 5 left.
    const Case cases[] = {
        {1, "General", "icn_1_lightgrey.png"},       {2, "Resting HR", "icn_2_lightgrey.png"},
        {3, "Before Sport", "icn_3_lightgrey.png"},  {4, "After Sport", "icn_4_lightgrey.png"},
        {5, "Max HR", "icn_5_lightgrey.png"},        {std::nullopt, "", ""},
    };
    // One cell is reused for every case, so each setHeartRateMeasurement has to replace everything
    // the previous one set.
    HeartRateMeasurementCell cell(QRect(0, 0, 320, HeartRateMeasurementCell::kRowHeight));
    for (const Case &c : cases) {
        cell.setHeartRateMeasurement(measurement(72, c.type, QDateTime(QDate(2013, 5, 3), QTime(8, 5))));
        EXPECT_EQ(cell.measurementTypeLabel()->text(), c.title);
        const Image icon = cell.measurementTypeImage()->image();
        if (c.icon.isEmpty()) {
            EXPECT_TRUE(icon.isNull());
        } else {
            EXPECT_FALSE(icon.isNull()) << c.icon.toStdString();
            EXPECT_EQ(icon.name(), Image::named(c.icon).name());
        }
        EXPECT_EQ(cell.dateLabel()->text(), "03.05.13 08:05");
        EXPECT_EQ(cell.bpmLabel()->text(), "BPM");
        // Without a type there is no type line, and the date stands in the card's middle instead
        // of above a gap.
        EXPECT_EQ(cell.measurementTypeLabel()->isHidden(), c.title.isEmpty());
        const QRect card = cell.containerView()->geometry();
        const QRect date = cell.dateLabel()->geometry();
        if (c.title.isEmpty()) {
            // (height - 1) / 2 is the card's middle row in whole pixels. The date's centre may be
            // one off it.
            EXPECT_LE(std::abs(date.center().y() - (card.height() - 1) / 2), 1);
        } else {
            EXPECT_LT(date.bottom(), cell.measurementTypeLabel()->geometry().top());
        }
    }

    // 72 in the three-digit form: a grey leading zero, then a dark 72, at the label's size.
    const AttributedString figure = cell.heartRateLabel()->attributedText();
    EXPECT_EQ(figure.string(), "072");
    EXPECT_EQ(figure.colorAt(0), QColor(194, 194, 194));
    EXPECT_EQ(figure.colorAt(1), QColor(70, 70, 77));
    EXPECT_EQ(figure.colorAt(2), QColor(70, 70, 77));
    EXPECT_EQ(figure.font().pixelSize(), cell.heartRateLabel()->font().pixelSize());
    cell.setHeartRateMeasurement(measurement(120, 2, QDateTime(QDate(2013, 5, 3), QTime(8, 5))));
    // 120 has no leading zero, so its first digit is already dark.
    EXPECT_EQ(cell.heartRateLabel()->attributedText().colorAt(0), QColor(70, 70, 77));
}

TEST_F(HeartRateMeasurementCellTest, ALongDateIsMadeSmallerRatherThanCut)
{
    // A machine without a locale (C) shows the short styles too: no seconds.
    DeviceProfile profile = DeviceProfile::current();
    // The C locale is compared with the US short format, date and time without seconds.
    profile.locale = QLocale::c();
    DeviceProfile::setCurrent(profile);
    HeartRateMeasurementCell cell(QRect(0, 0, 320, HeartRateMeasurementCell::kRowHeight));
    const QDateTime when(QDate(2026, 12, 15), QTime(1, 14, 38));
    cell.setHeartRateMeasurement(measurement(72, 1, when));
    Label *date = cell.dateLabel();
    EXPECT_EQ(date->text(), QLocale(QLocale::English, QLocale::UnitedStates).toString(when, QLocale::ShortFormat));
    // Only the start is pinned. What follows the minutes comes from the locale data.
    EXPECT_TRUE(date->text().startsWith(QStringLiteral("12/15/26 1:14"))) << date->text().toStdString();

    // Among the longest short forms: the day period written out.
    profile.locale = QLocale(QLocale::Albanian, QLocale::Albania);
    DeviceProfile::setCurrent(profile);
    cell.setHeartRateMeasurement(measurement(72, 1, when));
    EXPECT_EQ(date->text(), profile.locale.toString(when, QLocale::ShortFormat)); // "15.12.26 1:14 E PARADITES"
    // The label shrinks its effective font below the set one until the whole text's width fits,
    // instead of cutting the text.
    EXPECT_LT(date->effectiveFont().pixelSize(), date->font().pixelSize());
    EXPECT_LE(QFontMetricsF(date->effectiveFont()).horizontalAdvance(date->text()), date->width());
}

TEST_F(HeartRateMeasurementCellTest, CardLookPressAndEditing)
{
    HeartRateMeasurementCell cell(QRect(0, 0, 320, HeartRateMeasurementCell::kRowHeight));
    View *card = cell.containerView();
    // Table selection is off, and the press look is drawn on the card instead.
    EXPECT_EQ(cell.selectionStyle(), int(TableViewCell::SelectionStyleNone));
    EXPECT_TRUE(near(card->backgroundColor(), QColor::fromRgbF(0.975f, 0.980f, 0.990f)));
    EXPECT_DOUBLE_EQ(card->cornerRadius(), 10);
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1);
    EXPECT_TRUE(near(card->borderColor(), QColor::fromRgbF(0.804f, 0.807f, 0.817f)));
    EXPECT_TRUE(cell.rect().contains(card->geometry()));

    // A press darkens the card at once; its end fades it back over 0.6 s.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 30), QPointF(100, 30), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&cell, &press);
    EXPECT_TRUE(cell.isHighlighted());
    EXPECT_TRUE(near(card->backgroundColor(), QColor::fromRgbF(0.842f, 0.846f, 0.856f)));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 30), QPointF(100, 30), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&cell, &release);
    EXPECT_FALSE(cell.isHighlighted());
    // Halfway through the 600 ms fade the red channel lies between the pressed and the resting
    // colour.
    clock.advance(300);
    const QColor halfway = card->backgroundColor();
    EXPECT_GT(halfway.red(), QColor::fromRgbF(0.842f, 0.846f, 0.856f).red());
    EXPECT_LT(halfway.red(), QColor::fromRgbF(0.980f, 0.984f, 0.992f).red());
    clock.advance(300);
    EXPECT_TRUE(near(card->backgroundColor(), QColor::fromRgbF(0.980f, 0.984f, 0.992f)));

    // Editing fades the card to 0.8 over 0.3 s and back.
    cell.setEditing(true, true);
    // The editing fade takes 300 ms: at 150 the alpha is between 0.8 and 1, and at 300 it is
    // exactly 0.8.
    clock.advance(150);
    EXPECT_GT(card->alpha(), 0.8);
    EXPECT_LT(card->alpha(), 1.0);
    clock.advance(150);
    EXPECT_DOUBLE_EQ(card->alpha(), 0.8);
    cell.setEditing(false, true);
    clock.advance(300);
    EXPECT_DOUBLE_EQ(card->alpha(), 1.0);
}

TEST_F(HeartRateMeasurementCellTest, CardsInATableOnBothScreens)
{
    // Five cards of the five types, with rates of one, two and three digits.
    const QList<Measurement::Ptr> measurements{
        measurement(72, 2, QDateTime(QDate(2013, 5, 3), QTime(7, 2))),
        measurement(148, 4, QDateTime(QDate(2013, 5, 2), QTime(18, 45))),
        measurement(5, 1, QDateTime(QDate(2013, 4, 30), QTime(12, 0))),
        measurement(188, 5, QDateTime(QDate(2013, 4, 28), QTime(9, 30))),
        measurement(64, 3, QDateTime(QDate(2013, 4, 20), QTime(16, 15))),
    };
    // The table only keeps a pointer to this data source, so it lives on the stack for the whole
    // test.
    Cards cards(measurements);
    // The first lambda builds the screen, and the second checks it and runs its animations for
    // each screen size.
    screenPicturesAtBothSizes(
        QStringLiteral("measurement_cards"),
        [&] {
            auto *screen = new ViewController();
            auto *table = new TableView(screen->view());
            table->setObjectName(QStringLiteral("cards"));
            table->setBackgroundColor(QColor(0xCF, 0xD2, 0xD6));
            table->setRowHeight(HeartRateMeasurementCell::kRowHeight);
            // The factory lets dequeueReusableCellWithIdentifier create cards when none are free.
            table->registerCellFactory(HeartRateMeasurementCell::kReuseIdentifier, [] { return new HeartRateMeasurementCell(); });
            table->setDataSource(&cards);
            table->setAutoresizingMask(View::FlexibleSize);
            screen->view()->addSubview(table);
            return screen;
        },
        [&](ViewController *screen, Window &) {
            auto *table = screen->view()->findChild<TableView *>(QStringLiteral("cards"));
            // The table is sized to the screen and reloaded, so the rows' cells exist at this
            // width before they are looked up.
            table->setFrame(screen->view()->bounds());
            table->reloadData();
            auto *first = static_cast<HeartRateMeasurementCell *>(table->cellForRowAtIndexPath(IndexPath{0, 0}));
            ASSERT_NE(first, nullptr);
            // Every label lies inside the card, clear of the type picture.
            for (QWidget *label : {static_cast<QWidget *>(first->dateLabel()), static_cast<QWidget *>(first->heartRateLabel()),
                                   static_cast<QWidget *>(first->bpmLabel()), static_cast<QWidget *>(first->measurementTypeLabel())}) {
                EXPECT_TRUE(first->containerView()->rect().contains(label->geometry()));
                EXPECT_FALSE(label->geometry().intersects(first->measurementTypeImage()->geometry()));
            }
            // The figure and the type title get their natural widths in full, and the type label
            // is measured against generous bounds so a long title would show.
            EXPECT_LE(first->heartRateLabel()->sizeThatFits(QSize()).width(), first->heartRateLabel()->width());
            EXPECT_LE(first->measurementTypeLabel()->sizeThatFits(QSize(1000, 100)).width(), first->measurementTypeLabel()->width());

            // Offering a row's delete button puts its card into editing.
            auto *second = static_cast<HeartRateMeasurementCell *>(table->cellForRowAtIndexPath(IndexPath{0, 1}));
            ASSERT_NE(second, nullptr);
            // The signal is emitted directly, as the delete offer would.
            Q_EMIT second->editRequested();
            EXPECT_TRUE(second->isEditing());
            // The 300 ms editing fade is run out.
            clock.run(300, 50);
        });
}

// screens-demo OUTPUT_FOLDER
//
// Builds sample screens on the screen layer — a navigation stack, a tab bar, an alert, an action
// sheet, a grouped table, the three states of the activity HUD, a form of text fields, segments, a
// switch and a date picker, a picker with a note, a web page and a badge grid — and saves each as a
// PNG at the device scale (640 x 1136 pixels), for a person to look at. Runs on any Qt platform
// (QT_QPA_PLATFORM=offscreen works without a display).
#include "common/ZTKActivityIndicator.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "table/KDUTableBaseCell.h"
#include "table/KDUTableBaseViewController.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Runs four rounds of event delivery, each followed by one animator step, so work queued in one
// round can run in the next. processEvents does not deliver DeferredDelete events, so the explicit
// send afterwards destroys objects scheduled with deleteLater before save() takes its snapshot.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        Animator::shared().update();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Simple tab and row icons, drawn at twice their point size.
Image icon(const QString &kind, int side = 30)
{
    // The pixmap has twice the pixels per side and a device pixel ratio of 2, so drawing uses
    // point coordinates from 0 to side. For example, side 30 gives a 60 x 60 pixel pixmap painted
    // in 30 x 30 points.
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    // A new QPixmap's contents are undefined. Filling it with transparent keeps the area around
    // each shape clear, and the gear's Clear-mode hole relies on this.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Every shape is given as fractions of s, so the same drawing scales to any side. A kind that
    // matches none of the branches returns the empty transparent pixmap.
    const qreal s = side;
    if (kind == QLatin1String("heart")) {
        // The two cubic curves mirror each other. They run from the bottom tip at (s/2, 0.85s) up
        // to the notch at (s/2, 0.3s) and back down the other side.
        QPainterPath path;
        path.moveTo(s / 2, s * 0.85);
        path.cubicTo(s * 0.05, s * 0.5, s * 0.1, s * 0.12, s / 2, s * 0.3);
        path.cubicTo(s * 0.9, s * 0.12, s * 0.95, s * 0.5, s / 2, s * 0.85);
        p.drawPath(path);
    } else if (kind == QLatin1String("list")) {
        // Each of the three rows is a dot plus a bar, 0.25s apart. With s = 30 the dots start at y
        // 6, 13.5 and 21.
        for (int i = 0; i < 3; ++i) {
            p.drawEllipse(QRectF(s * 0.1, s * (0.2 + i * 0.25), s * 0.14, s * 0.14));
            p.drawRoundedRect(QRectF(s * 0.32, s * (0.22 + i * 0.25), s * 0.58, s * 0.1), 2, 2);
        }
    } else if (kind == QLatin1String("gear")) {
        // Moving the origin to the centre makes each rotate(45) turn about the middle. The eight
        // teeth therefore stand from -0.45s to -0.25s at 45-degree steps, and the 0.32s body
        // circle covers their inner ends.
        p.translate(s / 2, s / 2);
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-s * 0.07, -s * 0.45, s * 0.14, s * 0.2));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), s * 0.32, s * 0.32);
        // Clear mode erases rather than paints, so the 0.13s circle becomes a transparent hole in
        // the gear.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawEllipse(QPointF(0, 0), s * 0.13, s * 0.13);
    } else if (kind == QLatin1String("bell")) {
        // The bell kind draws a red rounded square and then a white bell and clapper on it, unlike
        // the other kinds, which are plain black shapes.
        p.setBrush(QColor(200, 40, 40));
        p.drawRoundedRect(QRectF(0, 0, s, s), 5, 5);
        p.setBrush(Qt::white);
        QPainterPath bell;
        bell.moveTo(s * 0.25, s * 0.7);
        bell.quadTo(s * 0.3, s * 0.2, s / 2, s * 0.2);
        bell.quadTo(s * 0.7, s * 0.2, s * 0.75, s * 0.7);
        bell.closeSubpath();
        p.drawPath(bell);
        p.drawEllipse(QPointF(s / 2, s * 0.76), s * 0.08, s * 0.08);
    }
    return Image(pixmap);
}

// A screen with a large heart-rate figure and a short hint, as the measure tab shows.
class FigureScreen : public ViewController {
public:
    // Only the texts are kept here. The labels that show them are built later, in viewDidLoad.
    FigureScreen(const QString &title, const QString &figure, const QString &hint)
        : m_figure(figure), m_hint(hint)
    {
        setTitle(title);
    }

protected:
    // Creates the subviews without frames. Their positions depend on the view's width, which is
    // only known in viewDidLayoutSubviews.
    void viewDidLoad() override
    {
        view()->setBackgroundColor(QColor(236, 238, 242));
        m_value = new Label(view());
        m_value->setText(m_figure);
        m_value->setFont(Font::named(QStringLiteral("ChaletComprime-CologneSixty"), 96));
        m_value->setTextColor(QColor(200, 30, 40));
        m_value->setTextAlignment(Qt::AlignHCenter);
        m_unit = new Label(view());
        m_unit->setText(QStringLiteral("BPM"));
        m_unit->setFont(Font::named(QStringLiteral("ChaletComprime-CologneSixty"), 28));
        m_unit->setTextColor(QColor(90, 90, 90));
        m_unit->setTextAlignment(Qt::AlignHCenter);
        m_hintLabel = new Label(view());
        m_hintLabel->setText(m_hint);
        m_hintLabel->setNumberOfLines(0);
        m_hintLabel->setFont(Font::systemFont(15));
        m_hintLabel->setTextColor(QColor(60, 60, 60));
        m_hintLabel->setTextAlignment(Qt::AlignHCenter);
        m_heart = new ImageView(icon(QStringLiteral("heart"), 60), view());
        m_button = new Button(view());
        m_button->setTitle(QStringLiteral("Start"));
        m_button->setFont(Font::boldSystemFont(17));
    }
    // Lays out one centred column at fixed heights. With w = 320 the heart spans x 130 to 190, the
    // hint spans x 30 to 290 and the button spans x 60 to 260.
    void viewDidLayoutSubviews() override
    {
        const int w = view()->width();
        m_heart->setFrame(QRect(w / 2 - 30, 40, 60, 60));
        m_value->setFrame(QRect(0, 110, w, 110));
        m_unit->setFrame(QRect(0, 215, w, 34));
        m_hintLabel->setFrame(QRect(30, 265, w - 60, 60));
        m_button->setFrame(QRect(60, 340, w - 120, 44));
    }

private:
    QString m_figure, m_hint;
    Label *m_value = nullptr, *m_unit = nullptr, *m_hintLabel = nullptr;
    ImageView *m_heart = nullptr;
    Button *m_button = nullptr;
};

// A plain list screen.
class ListScreen : public ViewController, public TableViewDataSource {
public:
    explicit ListScreen(const QString &title) { setTitle(title); }
    // Every section has six rows. The section count is not overridden here.
    int tableViewNumberOfRowsInSection(TableView *, int) override { return 6; }
    QString tableViewTitleForHeaderInSection(TableView *, int) override { return QStringLiteral("January 2026"); }
    // Builds a new cell for each row instead of dequeuing one. Row r shows 62 + 7r bpm, dated Jan
    // 14 - r at 08:(10 + 5r), so row 0 reads "Jan 14, 08:10" and row 5 reads "Jan 9, 08:35". Row 1
    // is drawn in its selected state.
    TableViewCell *tableViewCellForRowAtIndexPath(TableView *, const IndexPath &path) override
    {
        auto *cell = new TableViewCell();
        cell->textLabel()->setText(QStringLiteral("%1 bpm").arg(62 + path.row * 7));
        cell->detailTextLabel()->setText(QStringLiteral("Jan %1, 08:%2 · resting").arg(14 - path.row).arg(10 + path.row * 5));
        cell->setAccessoryType(TableViewCell::AccessoryDisclosureIndicator);
        if (path.row == 1)
            cell->setSelected(true);
        return cell;
    }

protected:
    // The table itself becomes the controller's view. This is what makes the TableView cast in
    // viewDidLoad valid.
    void loadView() override
    {
        auto *table = new TableView();
        table->setRowHeight(56);
        table->setDataSource(this);
        setView(table);
    }
    void viewDidLoad() override { static_cast<TableView *>(view())->reloadData(); }
};

// A grouped settings table on the table base views: the base cell draws the card; the row only
// places its icon, title and value inside it.
class SettingsCell : public KDUTableBaseCell {
public:
    // Created only for section 0 rows, by setupContentCell. It stays null on cells that have only
    // been used elsewhere, which is why layoutSubviews checks it.
    Label *value = nullptr;

protected:
    // The base layout runs first, and then the row places its parts inside contentView: icon at x
    // 7 to 43, title at x 49 to 219, and the value 80 wide ending 10 before the right edge. For
    // example, a width of 300 puts the value at x 210 to 290.
    void layoutSubviews() override
    {
        KDUTableBaseCell::layoutSubviews();
        const QRect inside = contentView()->rect();
        if (imageView())
            imageView()->setFrame(QRect(7, 0, 36, inside.height()));
        textLabel()->setFrame(QRect(49, 0, 170, inside.height()));
        if (value)
            value->setFrame(QRect(inside.width() - 90, 0, 80, inside.height()));
    }
};

class SettingsTable : public KDUTableBaseViewController {
public:
    // Sets up two sections of titles: one row under Reminders and three under Share. Section 1 is
    // also added to the base's expanded set.
    SettingsTable()
    {
        setTitle(QStringLiteral("Settings"));
        objects() = {{QStringLiteral("Remind Me")},
                     {QStringLiteral("Invite Friends"), QStringLiteral("Rate us"), QStringLiteral("Show Tour")}};
        expandedSections() << 1;
    }

protected:
    // Both factories are registered before reloadData, so the first load already builds header
    // rows and SettingsCell rows from them.
    void viewDidLoad() override
    {
        tableView()->registerCellFactory(kContentCellIdentifier, [] { return new SettingsCell(); });
        tableView()->registerCellFactory(kHeaderCellIdentifier, [] {
            auto *cell = new TableViewCell();
            cell->setBackgroundColor(Qt::transparent);
            cell->textLabel()->setFont(Font::boldSystemFont(15));
            cell->textLabel()->setTextColor(QColor(76, 86, 108));
            cell->textLabel()->setShadowColor(Qt::white);
            cell->textLabel()->setShadowOffset(QPointF(0, 1));
            return cell;
        });
        tableView()->reloadData();
    }
    void setupHeaderCell(TableViewCell *cell, const IndexPath &path) override
    {
        // The leading spaces indent the header text. Any section other than 0 is titled Share.
        cell->textLabel()->setText(path.section == 0 ? QStringLiteral("   Reminders") : QStringLiteral("   Share"));
    }
    void setupContentCell(KDUTableBaseCell *cell, const IndexPath &path) override
    {
        // This cast holds because the content identifier's factory only makes SettingsCell.
        auto *settings = static_cast<SettingsCell *>(cell);
        settings->setSelectionStyle(TableViewCell::SelectionStyleNone);
        // Row 0 of each section is the header, so content row r reads objects()[section][r - 1].
        // For example, section 1 row 3 gives "Show Tour".
        settings->textLabel()->setText(objects()[path.section][path.row - 1].toString());
        settings->textLabel()->setFont(Font::boldSystemFont(16));
        settings->imageView()->setImage(icon(QStringLiteral("bell"), 26));
        // The value label is added once per cell. The null check stops a second label being
        // stacked on a cell that is set up again.
        if (path.section == 0 && !settings->value) {
            settings->value = new Label(settings->contentView());
            settings->value->setText(QStringLiteral("08:00"));
            settings->value->setTextColor(QColor(50, 79, 133));
            settings->value->setTextAlignment(Qt::AlignRight);
            settings->value->show();
        }
        // Forces layoutSubviews now, so a value label that was just added gets its frame before
        // the cell is drawn.
        settings->layoutIfNeeded();
    }
};

// A sign-up form: text fields, a secure field, a segmented control, a switch and a date picker.
class FormScreen : public ViewController {
public:
    FormScreen() { setTitle(QStringLiteral("Sign up")); }

protected:
    void viewDidLoad() override
    {
        View *root = view();
        root->setBackgroundColor(QColor(214, 218, 225));
        // Every field is 280 x 31 at x 20. The flag picks a SecureTextField instead of a plain
        // TextField, and the three fields below sit 38 points apart.
        auto field = [root](const QString &placeholder, const QString &text, int y, bool secure) {
            TextField *f = secure ? new SecureTextField(QRect(20, y, 280, 31), root) : new TextField(QRect(20, y, 280, 31), root);
            f->setBorderStyle(TextField::BorderStyleRoundedRect);
            f->setPlaceholder(placeholder);
            f->setText(text);
            return f;
        };
        field(QStringLiteral("Email"), QStringLiteral("jane@example.org"), 14, false);
        field(QStringLiteral("Password"), QStringLiteral("secret1"), 52, true);
        // The empty text leaves this field showing its placeholder.
        field(QStringLiteral("First Name"), QString(), 90, false);
        auto *gender = new SegmentedControl({QStringLiteral("Female"), QStringLiteral("Male")}, root);
        gender->setFrame(QRect(20, 132, 200, 31));
        gender->setSelectedSegmentIndex(0);
        // The switch sits on the same row (y 132) as the segmented control, to the right of its
        // 200-point width.
        auto *metric = new Switch(QPoint(249, 132), root);
        metric->setOn(true);
        auto *birthday = new DatePicker(root);
        // A fixed US English locale keeps the picker's month and day text the same whatever the
        // system locale is.
        birthday->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        birthday->setDate(QDateTime(QDate(1990, 7, 14), QTime(12, 0)));
        birthday->setFrame(QRect(0, 176, 320, 216));
    }
};

// The height step's picker (centimetres and the unit) and a measurement note.
class HeightScreen : public ViewController, public PickerViewDataSource, public PickerViewDelegate {
public:
    HeightScreen() { setTitle(QStringLiteral("Height")); }
    int numberOfComponentsInPickerView(PickerView *) override { return 2; }
    // Component 0 has 101 rows, for 120 to 220 cm. Component 1 has the two unit rows.
    int pickerViewNumberOfRowsInComponent(PickerView *, int component) override { return component == 0 ? 101 : 2; }
    QString pickerViewTitleForRow(PickerView *, int row, int component) override
    {
        return component == 0 ? QString::number(row + 120) : (row == 0 ? QStringLiteral("cm") : QStringLiteral("ft"));
    }
    int pickerViewWidthForComponent(PickerView *, int component) override { return component == 0 ? 100 : 60; }
    int pickerViewRowHeightForComponent(PickerView *, int) override { return 40; }

protected:
    void viewDidLoad() override
    {
        View *root = view();
        root->setBackgroundColor(QColor(214, 218, 225));
        auto *picker = new PickerView(QRect(0, 10, 320, 216), root);
        picker->setDataSource(this);
        picker->setDelegate(this);
        // Row 60 of component 0 shows 60 + 120 = 180 cm.
        picker->selectRow(60, 0, false);
        auto *note = new TextView(QRect(20, 240, 280, 90), root);
        note->setCornerRadius(6);
        note->setText(QStringLiteral("After a short walk up the stairs."));
    }
};

// A page in the web view (terms of service, from a string).
class TermsScreen : public ViewController {
public:
    TermsScreen() { setTitle(QStringLiteral("Terms of Service")); }

protected:
    void viewDidLoad() override
    {
        auto *web = new WebView(view());
        // The web view is built without a frame. viewDidLayoutSubviews sizes it to the whole view.
        web->setAutoresizingMask(View::FlexibleSize);
        // The page comes from a string with an empty base URL.
        web->loadHTMLString(QStringLiteral("<h2>Terms of Service</h2><p>By using this application you agree to these "
                                           "terms. Measurements stay on your phone unless you log in.</p>"
                                           "<p><a href=\"https://example.org/terms\">Read the full terms</a></p>"),
                            QUrl());
    }
    void viewDidLayoutSubviews() override
    {
        if (auto *web = view()->findChild<WebView *>())
            web->setFrame(view()->rect());
    }
};

// A grid of badges in two categories.
class BadgeScreen : public ViewController, public CollectionViewDataSource {
public:
    BadgeScreen() { setTitle(QStringLiteral("Me")); }
    int numberOfSectionsInCollectionView(CollectionView *) override { return 2; }
    // Five badges are under RUNNING and three under CYCLING.
    int collectionViewNumberOfItemsInSection(CollectionView *, int section) override { return section == 0 ? 5 : 3; }
    CollectionViewCell *collectionViewCellForItemAtIndexPath(CollectionView *view, const IndexPath &path) override
    {
        CollectionViewCell *cell = view->dequeueReusableCellWithReuseIdentifier(QStringLiteral("badge"), path);
        // The title Label is the only Label the badge factory puts in the cell, so findChild finds
        // it. Items are numbered from 1.
        cell->findChild<Label *>()->setText(QStringLiteral("BADGE %1").arg(path.item() + 1));
        return cell;
    }
    CollectionReusableView *collectionViewViewForSupplementaryElementOfKind(CollectionView *view, const QString &kind,
                                                                            const IndexPath &path) override
    {
        CollectionReusableView *header = view->dequeueReusableSupplementaryViewOfKind(kind, QStringLiteral("header"), path);
        // findChild finds the single title Label made by the header factory.
        header->findChild<Label *>()->setText(path.section == 0 ? QStringLiteral("  RUNNING") : QStringLiteral("  CYCLING"));
        return header;
    }

protected:
    void loadView() override
    {
        auto *grid = new CollectionView();
        grid->setBackgroundColor(QColor(207, 210, 214));
        CollectionViewFlowLayout layout;
        // 112 points fits the cell's contents: the 70-point disc starts at y 4 and the 20-point
        // title at y 82 ends at 102.
        layout.itemSize = QSize(90, 112);
        layout.sectionInset = QMargins(10, 8, 10, 8);
        layout.headerReferenceSize = QSize(320, 38);
        grid->setFlowLayout(layout);
        grid->registerCellFactory(QStringLiteral("badge"), [] {
            auto *cell = new CollectionViewCell();
            auto *disc = new View(QRect(10, 4, 70, 70), cell->contentView());
            disc->setBackgroundColor(QColor(237, 33, 90));
            // A radius of half the 70-point side turns the square into a circle.
            disc->setCornerRadius(35);
            auto *title = new Label(QRect(0, 82, 90, 20), cell->contentView());
            title->setTextAlignment(Qt::AlignHCenter);
            title->setFont(Font::boldSystemFont(11));
            return cell;
        });
        grid->registerSupplementaryViewFactory(CollectionView::ElementKindSectionHeader, QStringLiteral("header"), [] {
            auto *header = new CollectionReusableView();
            header->setBackgroundColor(QColor(60, 64, 72));
            auto *title = new Label(QRect(0, 0, 320, 38), header);
            title->setTextColor(Qt::white);
            title->setFont(Font::boldSystemFont(13));
            return header;
        });
        grid->setDataSource(this);
        setView(grid);
    }
};

// Wraps each screen in its own NavigationController and gives the tab item to that controller. The
// tab order history, measure, settings matches indices 0, 1 and 2 used by setSelectedIndex in
// main.
TabBarController *makeTabs(ViewController *history, ViewController *measure, ViewController *settings)
{
    auto *tabs = new TabBarController();
    auto *historyNavigation = new NavigationController(history);
    historyNavigation->tabBarItem()->setTitle(QStringLiteral("History"));
    historyNavigation->tabBarItem()->setImage(icon(QStringLiteral("list")));
    auto *measureNavigation = new NavigationController(measure);
    measureNavigation->tabBarItem()->setTitle(QStringLiteral("Measure"));
    measureNavigation->tabBarItem()->setImage(icon(QStringLiteral("heart")));
    auto *settingsNavigation = new NavigationController(settings);
    settingsNavigation->tabBarItem()->setTitle(QStringLiteral("Settings"));
    settingsNavigation->tabBarItem()->setImage(icon(QStringLiteral("gear")));
    tabs->setViewControllers({historyNavigation, measureNavigation, settingsNavigation});
    return tabs;
}

// Settles pending events, animation and deletions first, so the snapshot shows the finished
// screen. It writes folder/name.png, prints "wrote" or "FAILED" with the path, and passes the
// result on.
bool save(Window &window, const QString &folder, const QString &name)
{
    settle();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool ok = window.saveSnapshot(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an output folder it prints the usage and exits with status 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: screens-demo OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath also creates any missing parent folders, and does nothing if the folder already
    // exists.
    QDir().mkpath(folder);
    // Scales animation durations by zero, so the animated push and the presentations below are
    // saved in their end states.
    Animator::shared().setDurationScale(0);
    // Collects every save result. One failed write makes the process exit with 1.
    bool ok = true;

    Window window;
    auto *measure = new FigureScreen(QStringLiteral("Measure"), QStringLiteral("72"),
                                     QStringLiteral("Lightly place finger on camera lens and flash"));
    auto *history = new ListScreen(QStringLiteral("History"));
    auto *settings = new SettingsTable();
    TabBarController *tabs = makeTabs(history, measure, settings);
    // The first snapshot shows the Measure tab.
    tabs->setSelectedIndex(1);
    window.setRootViewController(tabs);
    window.makeKeyAndVisible();
    ok &= save(window, folder, QStringLiteral("tab-bar"));

    // A navigation stack: the history list with a pushed detail screen.
    tabs->setSelectedIndex(0);
    auto *detail = new FigureScreen(QStringLiteral("Measurement"), QStringLiteral("69"),
                                    QStringLiteral("Resting · January 13, 2026 at 08:15"));
    // The bar button is set before the push, so it already appears in the pushed screen's
    // snapshot.
    detail->navigationItem()->setRightBarButtonItem(new BarButtonItem(QStringLiteral("Share"), BarButtonItem::Done));
    // The history tab is saved before the push, and then again with the detail screen on top.
    ok &= save(window, folder, QStringLiteral("navigation-root"));
    history->navigationController()->pushViewController(detail, true);
    ok &= save(window, folder, QStringLiteral("navigation-stack"));

    tabs->setSelectedIndex(2);
    ok &= save(window, folder, QStringLiteral("table"));

    tabs->setSelectedIndex(1);
    AlertPresenter::present(Alert::alert(QStringLiteral("Incorrect email or password."),
                                         QStringLiteral("It seems that your password/email has changed. Please login again."),
                                         QStringLiteral("OK")));
    ok &= save(window, folder, QStringLiteral("alert"));
    // Deletes the alert's backdrop widgets by object name. This clears the alert before the next
    // presentation, so the action sheet is saved on its own.
    for (QWidget *backdrop : window.findChildren<QWidget *>(QStringLiteral("AlertBackdrop")))
        delete backdrop;

    AlertPresenter::present(Alert::actionSheet(
        QStringLiteral("3 heart rate measurements are currently not bound to any user. What do you want to do?"),
        QStringLiteral("Ignore"), QStringLiteral("Take ownership")));
    ok &= save(window, folder, QStringLiteral("action-sheet"));
    for (QWidget *backdrop : window.findChildren<QWidget *>(QStringLiteral("AlertBackdrop")))
        delete backdrop;

    tabs->setSelectedIndex(2);
    // hud is a QPointer, which becomes null when its object is deleted. The indicator is therefore
    // looked up again before the error state rather than reusing the earlier one.
    QPointer<ZTKActivityIndicator> hud = ZTKActivityIndicator::currentIndicator();
    hud->displayActivity(QStringLiteral("Logging in"));
    ok &= save(window, folder, QStringLiteral("hud-activity"));
    hud->displayCompleted(QStringLiteral("Saved"));
    hud->persist();
    ok &= save(window, folder, QStringLiteral("hud-completed"));
    hud = ZTKActivityIndicator::currentIndicator();
    hud->displayError(QStringLiteral("No connection"));
    hud->persist();
    ok &= save(window, folder, QStringLiteral("hud-error"));
    // Hides the indicator and settles, so it does not appear in the pushed control screens.
    hud->hide();
    settle();

    // The controls of the account, settings and profile screens, each pushed on the settings tab.
    const std::pair<ViewController *, const char *> controls[] = {
        {new FormScreen(), "controls-form"},
        {new HeightScreen(), "controls-picker"},
        {new TermsScreen(), "controls-web-view"},
        {new BadgeScreen(), "controls-collection"},
    };
    // Each screen is pushed without animation, saved, popped, and then settled, so the popped
    // screen's deferred deletions finish before the next push.
    for (const auto &[screen, name] : controls) {
        settings->navigationController()->pushViewController(screen, false);
        ok &= save(window, folder, QString::fromLatin1(name));
        settings->navigationController()->popViewControllerAnimated(false);
        settle();
    }
    return ok ? 0 : 1;
}

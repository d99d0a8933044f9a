// screens-demo OUTPUT_FOLDER
//
// Builds sample screens on the screen layer — a navigation stack, a tab bar, an alert, an action
// sheet, a grouped table and the three states of the activity HUD — and saves each as a PNG at the
// device scale (640 x 1136 pixels), for a person to look at. Runs on any Qt platform
// (QT_QPA_PLATFORM=offscreen works without a display).
#include "common/ZTKActivityIndicator.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "table/KDUTableBaseCell.h"
#include "table/KDUTableBaseViewController.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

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
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const qreal s = side;
    if (kind == QLatin1String("heart")) {
        QPainterPath path;
        path.moveTo(s / 2, s * 0.85);
        path.cubicTo(s * 0.05, s * 0.5, s * 0.1, s * 0.12, s / 2, s * 0.3);
        path.cubicTo(s * 0.9, s * 0.12, s * 0.95, s * 0.5, s / 2, s * 0.85);
        p.drawPath(path);
    } else if (kind == QLatin1String("list")) {
        for (int i = 0; i < 3; ++i) {
            p.drawEllipse(QRectF(s * 0.1, s * (0.2 + i * 0.25), s * 0.14, s * 0.14));
            p.drawRoundedRect(QRectF(s * 0.32, s * (0.22 + i * 0.25), s * 0.58, s * 0.1), 2, 2);
        }
    } else if (kind == QLatin1String("gear")) {
        p.translate(s / 2, s / 2);
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-s * 0.07, -s * 0.45, s * 0.14, s * 0.2));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), s * 0.32, s * 0.32);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawEllipse(QPointF(0, 0), s * 0.13, s * 0.13);
    } else if (kind == QLatin1String("bell")) {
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
    FigureScreen(const QString &title, const QString &figure, const QString &hint)
        : m_figure(figure), m_hint(hint)
    {
        setTitle(title);
    }

protected:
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
    int tableViewNumberOfRowsInSection(TableView *, int) override { return 6; }
    QString tableViewTitleForHeaderInSection(TableView *, int) override { return QStringLiteral("January 2026"); }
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
    void loadView() override
    {
        auto *table = new TableView();
        table->setRowHeight(56);
        table->setDataSource(this);
        setView(table);
    }
    void viewDidLoad() override { static_cast<TableView *>(view())->reloadData(); }
};

// A grouped settings table on the table base views.
class SettingsCell : public KDUTableBaseCell {
public:
    SettingsCell()
    {
        m_card = new View();
        m_card->setBackgroundColor(Qt::white);
        backgroundView()->addSubview(m_card);
        backgroundView()->sendSubviewToBack(m_card);
        dividerView()->raise();
    }
    Label *value = nullptr;

protected:
    void layoutSubviews() override
    {
        KDUTableBaseCell::layoutSubviews();
        if (!m_card)
            return;
        const int h = height();
        switch (cellType()) {
        case First: m_card->setFrame(QRect(13, 6, 293, h - 6)); break;
        case Last: m_card->setFrame(QRect(13, 0, 293, h - 3)); break;
        case Single: m_card->setFrame(QRect(13, 6, 293, h - 9)); break;
        default: m_card->setFrame(QRect(13, 0, 293, h)); break;
        }
        const int top = (cellType() == First || cellType() == Single) ? 6 : 0;
        const int bottom = (cellType() == Last || cellType() == Single) ? 3 : 2;
        if (imageView())
            imageView()->setFrame(QRect(20, top, 36, h - top - bottom));
        textLabel()->setFrame(QRect(62, top, 170, h - top - bottom));
        if (value)
            value->setFrame(QRect(200, top, 80, h - top - bottom));
    }

private:
    View *m_card = nullptr;
};

class SettingsTable : public KDUTableBaseViewController {
public:
    SettingsTable()
    {
        setTitle(QStringLiteral("Settings"));
        objects() = {{QStringLiteral("Remind Me")},
                     {QStringLiteral("Invite Friends"), QStringLiteral("Rate us"), QStringLiteral("Show Tour")}};
        expandedSections() << 1;
    }

protected:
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
        cell->textLabel()->setText(path.section == 0 ? QStringLiteral("   Reminders") : QStringLiteral("   Share"));
    }
    void setupContentCell(KDUTableBaseCell *cell, const IndexPath &path) override
    {
        auto *settings = static_cast<SettingsCell *>(cell);
        settings->setSelectionStyle(TableViewCell::SelectionStyleNone);
        settings->setBackgroundColor(Qt::transparent);
        settings->contentView()->setBackgroundColor(Qt::transparent);
        settings->textLabel()->setText(objects()[path.section][path.row - 1].toString());
        settings->textLabel()->setFont(Font::boldSystemFont(16));
        settings->imageView()->setImage(icon(QStringLiteral("bell"), 26));
        if (path.section == 0 && !settings->value) {
            settings->value = new Label(settings->contentView());
            settings->value->setText(QStringLiteral("08:00"));
            settings->value->setTextColor(QColor(50, 79, 133));
            settings->value->setTextAlignment(Qt::AlignRight);
            settings->value->show();
        }
        settings->layoutIfNeeded();
    }
};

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
    if (argc < 2) {
        std::fprintf(stderr, "usage: screens-demo OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    Animator::shared().setDurationScale(0);
    bool ok = true;

    Window window;
    auto *measure = new FigureScreen(QStringLiteral("Measure"), QStringLiteral("72"),
                                     QStringLiteral("Lightly place finger on camera lens and flash"));
    auto *history = new ListScreen(QStringLiteral("History"));
    auto *settings = new SettingsTable();
    TabBarController *tabs = makeTabs(history, measure, settings);
    tabs->setSelectedIndex(1);
    window.setRootViewController(tabs);
    window.makeKeyAndVisible();
    ok &= save(window, folder, QStringLiteral("tab-bar"));

    // A navigation stack: the history list with a pushed detail screen.
    tabs->setSelectedIndex(0);
    auto *detail = new FigureScreen(QStringLiteral("Measurement"), QStringLiteral("69"),
                                    QStringLiteral("Resting · January 13, 2026 at 08:15"));
    detail->navigationItem()->setRightBarButtonItem(new BarButtonItem(QStringLiteral("Share"), BarButtonItem::Done));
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
    for (QWidget *backdrop : window.findChildren<QWidget *>(QStringLiteral("AlertBackdrop")))
        delete backdrop;

    AlertPresenter::present(Alert::actionSheet(
        QStringLiteral("3 heart rate measurements are currently not bound to any user. What do you want to do?"),
        QStringLiteral("Ignore"), QStringLiteral("Take ownership")));
    ok &= save(window, folder, QStringLiteral("action-sheet"));
    for (QWidget *backdrop : window.findChildren<QWidget *>(QStringLiteral("AlertBackdrop")))
        delete backdrop;

    tabs->setSelectedIndex(2);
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
    return ok ? 0 : 1;
}

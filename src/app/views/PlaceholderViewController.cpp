/*
 * Shows only a bold title label, centred in a 30-point band across the middle of the view.
 * viewDidLoad builds and styles the label, and viewDidLayoutSubviews relies on that having run
 * first.
 */
#include "app/views/PlaceholderViewController.h"

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "stylesheet/KDStyleSheet.h"

namespace {
constexpr int kPlaceholderTitleHeight = 30;
}

PlaceholderViewController::PlaceholderViewController(const QString &title, QObject *parent)
    : ViewController(parent)
{
    setTitle(title);
}

void PlaceholderViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_titleLabel = new Label(view());
    m_titleLabel->setObjectName(QStringLiteral("PlaceholderViewController.titleLabel"));
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setFont(Font::boldSystemFont(20));
    // The label takes the title as it stands when the view loads.
    m_titleLabel->setText(title());
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("PlaceholderViewController");
    // Styling runs after the defaults above, so anything the sheet sets under these names is
    // applied over them.
    sheet->styleElementWithStyles(view(), name);
    sheet->styleElementWithStyles(m_titleLabel, name + QStringLiteral(".titleLabel"));
}

void PlaceholderViewController::viewDidLayoutSubviews()
{
    const QRect bounds = view()->bounds();
    // Example: a 480-high view puts the 30-point band at y = 225.
    m_titleLabel->setFrame(QRect(0, (bounds.height() - kPlaceholderTitleHeight) / 2, bounds.width(), kPlaceholderTitleHeight));
}

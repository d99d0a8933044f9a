// A screen of the screen layer styles itself, its root view and its controls by name, as the
// application's screens do.
#include "StyleSheetFixtures.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "stylesheet/KDStyleSheet.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Exposes its colours and two controls as properties so a style named "LayerScreen" can set them
// by name. The reset button is no property, so it is styled through a call of its own.
class LayerScreen : public ViewController {
    Q_OBJECT
    Q_PROPERTY(QColor textColor MEMBER textColor)
    Q_PROPERTY(QColor mainUIColor MEMBER mainUIColor)
    Q_PROPERTY(Label *headerLabel MEMBER headerLabel)
    Q_PROPERTY(ImageView *heartImage MEMBER heartImage)

public:
    // Only a reference is kept, so the sheet must outlive the screen.
    explicit LayerScreen(KDStyleSheet &sheet)
        : m_sheet(sheet)
    {
    }

    QColor textColor;
    QColor mainUIColor;
    Label *headerLabel = nullptr;
    ImageView *heartImage = nullptr;
    Button *resetButton = nullptr;

protected:
    // The controls are created before the first styling call, because the "LayerScreen" style
    // reaches the label and the image through these properties.
    void viewDidLoad() override
    {
        headerLabel = new Label(view());
        heartImage = new ImageView(view());
        resetButton = new Button(view(), Button::Custom);
        m_sheet.styleElementWithStyles(this, QStringLiteral("LayerScreen"));
        m_sheet.styleElementWithStyles(view(), QStringLiteral("LayerScreen.view"));
        m_sheet.styleElementWithStyles(resetButton, QStringLiteral("LayerScreen.resetButton"));
    }

private:
    KDStyleSheet &m_sheet;
};

TEST(KDStyleSheetScreenLayer, AScreenStylesItselfItsViewAndItsControlsByName)
{
    TestEnvironment environment;
    KDStyleSheet sheet(QStringLiteral("screen"), fixtureBundle());
    // Clears what loading the sheet logged, so the final check sees only warnings from styling the
    // screen.
    environment.clearLog();
    LayerScreen screen(sheet);
    // Loading the view runs viewDidLoad, which builds and styles everything checked below.
    screen.loadViewIfNeeded();

    EXPECT_EQ(screen.textColor, QColor(0x46, 0x46, 0x4D));
    EXPECT_EQ(screen.mainUIColor, QColor(0xB9, 0x00, 0x65));
    EXPECT_EQ(screen.headerLabel->textColor(), QColor(0x78, 0x7D, 0x85));
    EXPECT_EQ(screen.headerLabel->font().pixelSize(), 24);
    EXPECT_TRUE(screen.headerLabel->font().bold());
    EXPECT_EQ(screen.headerLabel->shadowOffset(), QPointF(0, 1));
    EXPECT_EQ(screen.heartImage->image().size(), QSizeF(10, 10)); // plain@2x.png: 20 pixels, 10 points

    EXPECT_EQ(screen.view()->backgroundColor(), QColor(0xCF, 0xD2, 0xD6));
    EXPECT_DOUBLE_EQ(screen.view()->cornerRadius(), 2.0);
    EXPECT_EQ(screen.view()->borderColor(), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(screen.view()->borderWidth(), 4.0);

    Button *button = screen.resetButton;
    EXPECT_EQ(button->titleColor(), QColor(Qt::white));
    EXPECT_EQ(button->font().pixelSize(), 17);
    EXPECT_FALSE(button->backgroundImage().isNull());
    // The background's cap insets come from the style's cap prefix on the image name.
    EXPECT_EQ(button->backgroundImage().capInsets(), QMarginsF(33, 22, 7, 22));
    EXPECT_EQ(button->contentEdgeInsets(), QMargins(36, 0, 10, 0));
    EXPECT_EQ(button->frame(), QRect(10, 100, 300, 44));
    // Styling must succeed without a single warning; any warnings are printed on failure.
    EXPECT_TRUE(environment.logLines().isEmpty()) << environment.logLines().join(QLatin1Char('\n')).toStdString();
}

} // namespace

#include "KDStyleSheetScreenLayerTest.moc"

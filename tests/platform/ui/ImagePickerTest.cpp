/*
 * Tests the image picker with its photo library and camera sources, with and without editing. The
 * fixture swaps the picker's file chooser for one that answers at once with chosenPath, and tests
 * swap the capture device provider for synthetic cameras whose every frame is one colour; TearDown
 * puts both back. A picker is presented over a recording screen while its delegate records each
 * finish info map and each cancel. The tests check crop geometry, the images in the info map and
 * whether the camera source is available. The last test renders the crop and camera screens as
 * pictures at both sizes.
 */
#include "support/ScreenTestSupport.h"

#include "platform/camera/SyntheticCaptureDevice.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCropView.h"
#include "platform/ui/ImagePickerController.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

// Records what the picker reports, so tests read the finished info maps and count cancels.
struct PickerDelegate : ImagePickerControllerDelegate {
    QList<QVariantMap> finished;
    int cancelled = 0;
    void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController *, const QVariantMap &info) override
    {
        finished << info;
    }
    void imagePickerControllerDidCancel(ImagePickerController *) override { ++cancelled; }
};

// A camera whose every frame is one colour.
std::shared_ptr<CaptureDevice> colourCamera(const QColor &colour)
{
    return std::make_shared<SyntheticCaptureDevice>(
        [colour](int index, VideoFrame &frame) {
            // Ends the stream after 100000 frames.
            if (index >= 100000)
                return false;
            frame.resize(64, 48);
            // Timestamps in milliseconds, 33 apart: frame 3 is at 99 / 1000 s.
            frame.timescale = 1000;
            frame.timeValue = index * 33;
            // The colour goes through NV12, so it comes back only close to the RGB given, hence
            // the tolerance of 3 in the camera test.
            Nv12::fillUniform(frame, Nv12::fromRgb(colour.red(), colour.green(), colour.blue()));
            return true;
        },
        CaptureDevicePosition::Front);
}

class ImagePickerTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Answers at once with whatever chosenPath holds when the picker opens its chooser, and
        // counts the openings; the previous chooser is kept for TearDown.
        previousChooser = ImagePickerController::setFileChooser([this](QWidget *, std::function<void(const QString &)> done) {
            ++chooserOpened;
            done(chosenPath);
        });
        window->setRootViewController(new RecordingScreen(QStringLiteral("Me"), nullptr));
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        ImagePickerController::setFileChooser(previousChooser);
        // Tests install synthetic cameras; clearing the provider keeps them out of later tests.
        CaptureDevice::setProvider(nullptr);
        ScreenTest::TearDown();
    }
    ImagePickerController *present(ImagePickerController::SourceType source, bool editing)
    {
        auto *picker = new ImagePickerController();
        picker->setSourceType(source);
        picker->setAllowsEditing(editing);
        picker->setDelegate(&delegate);
        // Presented without animation; settle() lets the picker open its chooser or camera before
        // the test looks.
        window->rootViewController()->presentViewController(picker, false);
        settle();
        return picker;
    }
    QString writePicture(const QString &name, const QSize &size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // Left half red, right half blue, so the side a crop took shows in its pixels.
        for (int x = 0; x < size.width() / 2; ++x)
            for (int y = 0; y < size.height(); ++y)
                image.setPixelColor(x, y, Qt::red);
        const QString path = folder.filePath(name);
        image.save(path);
        return path;
    }

    QTemporaryDir folder;
    PickerDelegate delegate;
    QString chosenPath;
    int chooserOpened = 0;
    ImagePickerController::FileChooser previousChooser;
};

TEST_F(ImagePickerTest, ChoosePhotoCropsTheSquareThePersonPlaces)
{
    chosenPath = writePicture("photo.png", QSize(300, 200));
    ImagePickerController *picker = present(ImagePickerController::SourceType::PhotoLibrary, true);
    EXPECT_EQ(chooserOpened, 1);
    ImageCropView *crop = picker->cropView();
    ASSERT_TRUE(crop->isVisible());
    // A 300x200 picture gives a 200-point square at x = (300 - 200) / 2 = 50.
    EXPECT_EQ(crop->cropRect(), QRect(50, 0, 200, 200)) << "the largest centred square";

    // Dragging the square to the left edge, then one notch of the wheel away from you (closer in).
    const QRectF frame = crop->imageFrame();
    // Screen points per image pixel, so a drag of 80 image pixels can be sent in screen points.
    const double scale = frame.width() / 300.0;
    const QPoint from = crop->imageFrame().center().toPoint();
    QTest::mousePress(crop, Qt::LeftButton, {}, from);
    // Dragging 80 pixels left would put the square at x = 50 - 80 = -30; the view stops it at 0.
    const QPointF to = from - QPointF(80 * scale, 0);
    // Sent by hand with the left button in the buttons state, so the crop view sees a drag between
    // the press and the release.
    QMouseEvent move(QEvent::MouseMove, to, crop->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(crop, &move);
    QTest::mouseRelease(crop, Qt::LeftButton, {}, to.toPoint());
    EXPECT_EQ(crop->cropRect(), QRect(0, 0, 200, 200)) << "stops at the picture's edge";
    // An angle delta of +120 on y is one wheel notch; it shrinks the square from 200 to 180.
    QWheelEvent wheel(frame.center(), crop->mapToGlobal(frame.center()), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(crop, &wheel);
    EXPECT_EQ(crop->cropRect().size(), QSize(180, 180));

    picker->useButton()->click();
    ASSERT_EQ(delegate.finished.size(), 1);
    const QVariantMap info = delegate.finished[0];
    EXPECT_EQ(info.value(ImagePickerController::OriginalImage).value<QImage>().size(), QSize(300, 200));
    const QImage edited = info.value(ImagePickerController::EditedImage).value<QImage>();
    EXPECT_EQ(edited.size(), QSize(180, 180));
    EXPECT_EQ(info.value(ImagePickerController::CropRect).toRect(), crop->cropRect());
    // The square sits at the left edge, in the red half of the picture, so its left side is red.
    EXPECT_EQ(edited.pixelColor(5, 90), QColor(Qt::red));
    EXPECT_EQ(delegate.cancelled, 0);
}

TEST_F(ImagePickerTest, NoFileOrNoPictureCancels)
{
    QFile notPicture(folder.filePath("notes.png"));
    ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
    notPicture.write("not a picture");
    notPicture.close();
    // An empty path (nothing chosen), bytes that are no picture and a file that does not exist
    // must each end in one cancel.
    for (const QString &path : {QString(), folder.filePath("notes.png"), folder.filePath("missing.png")}) {
        chosenPath = path;
        // Reset for each path, so each round must show exactly one cancel.
        delegate.cancelled = 0;
        ImagePickerController *picker = present(ImagePickerController::SourceType::PhotoLibrary, true);
        EXPECT_EQ(delegate.cancelled, 1) << path.toStdString();
        // Dismissed before the next round, so each picker is presented over the root screen.
        picker->dismissViewControllerAnimated(false);
        settle();
    }
    EXPECT_TRUE(delegate.finished.isEmpty());
}

TEST_F(ImagePickerTest, TakePhotoUsesTheCameraLayer)
{
    // With no devices the camera source is unavailable, while the photo library stays available.
    CaptureDevice::setProvider([] { return std::vector<std::shared_ptr<CaptureDevice>>{}; });
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera));
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::PhotoLibrary));
    CaptureDevice::setProvider([] { return std::vector<std::shared_ptr<CaptureDevice>>{colourCamera(QColor(200, 30, 40))}; });
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera));

    ImagePickerController *picker = present(ImagePickerController::SourceType::Camera, false);
    EXPECT_TRUE(picker->shutterButton()->isVisible());
    // The shutter is pressed only once a frame has reached the preview, so there is a picture to
    // take.
    ASSERT_TRUE(waitUntil([&] { return !picker->previewImage().isNull(); }));
    picker->shutterButton()->click();
    ASSERT_EQ(delegate.finished.size(), 1);
    const QImage photo = delegate.finished[0].value(ImagePickerController::OriginalImage).value<QImage>();
    // The photo keeps the camera's 64x48 frame size.
    EXPECT_EQ(photo.size(), QSize(64, 48));
    const QColor middle = photo.pixelColor(32, 24);
    EXPECT_NEAR(middle.red(), 200, 3);
    EXPECT_NEAR(middle.green(), 30, 3);
    EXPECT_NEAR(middle.blue(), 40, 3);
    // Editing is off, so only the original image is reported.
    EXPECT_FALSE(delegate.finished[0].contains(ImagePickerController::EditedImage));
    picker->dismissViewControllerAnimated(false);
    settle();
}

TEST(ImagePickerPictures, CameraAndCropAtBothSizes)
{
    QTemporaryDir folder;
    QImage photo(480, 360, QImage::Format_RGB32);
    photo.fill(QColor(90, 140, 200));
    // Rows 200 to 359 turn green under the blue.
    for (int y = 200; y < 360; ++y)
        for (int x = 0; x < 480; ++x)
            photo.setPixelColor(x, y, QColor(60, 150, 70));
    const QString path = folder.filePath("landscape.png");
    photo.save(path);
    // The crop pictures open the picker on this landscape; the previous chooser goes back before
    // the camera pictures.
    const auto previous = ImagePickerController::setFileChooser(
        [path](QWidget *, std::function<void(const QString &)> done) { done(path); });
    screenPicturesAtBothSizes(QStringLiteral("image-picker-crop"), [] {
        auto *picker = new ImagePickerController();
        picker->setAllowsEditing(true);
        return picker;
    });
    ImagePickerController::setFileChooser(previous);
    CaptureDevice::setProvider([] { return std::vector<std::shared_ptr<CaptureDevice>>{colourCamera(QColor(220, 150, 120))}; });
    screenPicturesAtBothSizes(
        QStringLiteral("image-picker-camera"),
        [] {
            auto *picker = new ImagePickerController();
            picker->setSourceType(ImagePickerController::SourceType::Camera);
            return picker;
        },
        [](ViewController *screen, Window &) {
            // The factory above made an ImagePickerController, so the cast holds.
            auto *picker = static_cast<ImagePickerController *>(screen);
            // Waits for a camera frame and repaints, so the picture shows the preview and not an
            // empty view.
            EXPECT_TRUE(waitUntil([&] { return !picker->previewImage().isNull(); }));
            picker->view()->repaint();
        });
    // Clears the synthetic camera for later tests.
    CaptureDevice::setProvider(nullptr);
}

} // namespace

#pragma once
// A screen that gets a picture from the person: from the camera ("Take Photo": a live preview from
// the camera layer's first device and a shutter button) or from the picture files ("Choose Photo":
// a file dialog for image files). With `allowsEditing` a crop step follows, where the person moves
// and sizes a square over the picture; "Use" hands over the square cut as the edited image.
// "Cancel" (or a dialog closed without a file) tells did-cancel. The presenter shows the picker
// modally and dismisses it from the delegate calls.
//
// The file dialog sits behind `setFileChooser`, so tests answer it; the default is a non-modal
// QFileDialog over the window. A file that is not a readable picture (or is larger than 50 megapixels)
// counts as cancelled. Camera frames arrive on the device's thread and are shown on the main queue;
// late frames after the picker has gone are dropped. Main thread only.
#include "platform/ui/ImagePickerControllerDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>

class Button;
class CaptureDevice;
class ImageCropView;
class ImageView;

class ImagePickerController : public ViewController {
    Q_OBJECT
public:
    enum class SourceType { PhotoLibrary = 0, Camera = 1 };
    using FileChooser = std::function<void(QWidget *parent, std::function<void(const QString &path)> done)>;

    static const QString OriginalImage; // "ImagePickerControllerOriginalImage"
    static const QString EditedImage;   // "ImagePickerControllerEditedImage"
    static const QString CropRect;      // "ImagePickerControllerCropRect"

    explicit ImagePickerController(QObject *parent = nullptr);
    ~ImagePickerController() override;

    // Camera: whether the camera layer offers a device; the picture files always are.
    static bool isSourceTypeAvailable(SourceType type);
    // Installs the file chooser (null: the QFileDialog one); answers the previous one.
    static FileChooser setFileChooser(FileChooser chooser);

    SourceType sourceType() const { return m_sourceType; }
    void setSourceType(SourceType type) { m_sourceType = type; }
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    ImagePickerControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(ImagePickerControllerDelegate *delegate) { m_delegate.set(delegate); }

    // The controls (tests press them).
    Button *cancelButton() const { return m_cancelButton; }
    Button *shutterButton() const { return m_shutterButton; }
    Button *useButton() const { return m_useButton; }
    ImageCropView *cropView() const { return m_cropView; }
    // The latest camera picture shown (null before the first frame).
    QImage previewImage() const { return m_preview; }

    // Takes the picture now on the preview, as the shutter does.
    void takePicture();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void startCamera();
    void stopCamera();
    void chooseFile();
    void picked(const QImage &image);
    void finish();
    void cancel();
    void showPreviewFrame();

    SourceType m_sourceType = SourceType::PhotoLibrary;
    bool m_allowsEditing = false;
    WeakDelegate<ImagePickerControllerDelegate> m_delegate;
    std::shared_ptr<CaptureDevice> m_device;
    QImage m_preview;
    QImage m_original;
    bool m_chooserOpen = false;
    bool m_ended = false;

    // The newest frame from the camera thread, waiting for the main queue.
    struct FrameSlot {
        std::mutex mutex;
        QImage image;      // guarded by mutex
        bool queued = false; // guarded by mutex: a main-queue call is on its way
    };
    std::shared_ptr<FrameSlot> m_slot;

    QPointer<ImageView> m_previewView;
    QPointer<ImageCropView> m_cropView;
    QPointer<Button> m_cancelButton;
    QPointer<Button> m_shutterButton;
    QPointer<Button> m_useButton;
};

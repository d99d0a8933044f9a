/*
 * Runs the picker as a sequence. On appearance it starts the camera or opens the file chooser, and
 * either path ends in picked. picked then finishes at once or switches to the crop view. finish or
 * cancel tells the delegate, and m_ended lets at most one of them run. Camera frames are converted
 * on the device's thread and passed to the main queue through a shared FrameSlot. The callback
 * holds that slot weakly, so frames arriving after the controller is gone are dropped.
 */
#include "platform/ui/ImagePickerController.h"

#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageCropView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QFileDialog>
#include <QImageReader>

const QString ImagePickerController::OriginalImage = QStringLiteral("ImagePickerControllerOriginalImage");
const QString ImagePickerController::EditedImage = QStringLiteral("ImagePickerControllerEditedImage");
const QString ImagePickerController::CropRect = QStringLiteral("ImagePickerControllerCropRect");

namespace {
const int kBarHeight = 54;
// Pictures over this many million pixels are refused by their header size, before any decoding.
const int kMaximumMegapixels = 50;

// The dialog is non-modal and deletes itself on close. It reports the chosen path, or an empty
// path when rejected. Its connections use the dialog as context, so they go with it.
void chooseWithDialog(QWidget *parent, std::function<void(const QString &)> done)
{
    auto *dialog = new QFileDialog(parent ? parent->window() : nullptr, QStringLiteral("Choose Photo"), QString(),
                                   QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done](const QString &path) { done(path); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [done] { done(QString()); });
    dialog->open();
}

// The single process-wide chooser that every picker calls; `setFileChooser` replaces it.
ImagePickerController::FileChooser &fileChooser()
{
    static ImagePickerController::FileChooser chooser = chooseWithDialog;
    return chooser;
}

Button *barButton(const QString &title, View *parent)
{
    auto *button = new Button(parent, Button::Custom);
    button->setTitle(title);
    button->setFont(Font::boldSystemFont(17));
    button->setTitleColor(Qt::white, Button::Normal);
    parent->addSubview(button);
    return button;
}

QImage readPicture(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // An unreadable header gives an invalid size and a null picture. An 8000 by 7000 picture (56
    // million pixels) is refused; the product is taken in 64 bits.
    if (!size.isValid() || qint64(size.width()) * size.height() > qint64(kMaximumMegapixels) * 1000 * 1000)
        return QImage();
    // Applies the file's orientation metadata so the picture comes out upright.
    reader.setAutoTransform(true);
    return reader.read();
}

QImage pictureOf(const VideoFrame &frame)
{
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    Nv12::toRgb32(frame, reinterpret_cast<std::uint32_t *>(image.bits()), std::size_t(image.bytesPerLine() / 4));
    return image;
}
}

ImagePickerController::ImagePickerController(QObject *parent)
    : ViewController(parent), m_slot(std::make_shared<FrameSlot>())
{
}

ImagePickerController::~ImagePickerController()
{
    stopCamera();
}

bool ImagePickerController::isSourceTypeAvailable(SourceType type)
{
    return type == SourceType::PhotoLibrary || !CaptureDevice::devices().empty();
}

ImagePickerController::FileChooser ImagePickerController::setFileChooser(FileChooser chooser)
{
    FileChooser previous = fileChooser();
    fileChooser() = chooser ? std::move(chooser) : FileChooser(chooseWithDialog);
    return previous;
}

void ImagePickerController::viewDidLoad()
{
    View *root = view();
    root->setBackgroundColor(Qt::black);
    m_previewView = new ImageView(root);
    m_previewView->setContentMode(ImageView::ScaleAspectFit);
    root->addSubview(m_previewView);
    m_cropView = new ImageCropView(root);
    m_cropView->hide();
    m_cancelButton = barButton(QStringLiteral("Cancel"), root);
    m_shutterButton = barButton(QStringLiteral("Take Photo"), root);
    // The shutter's visibility is fixed here, so the source type must be set before the view
    // loads.
    m_shutterButton->setHidden(m_sourceType != SourceType::Camera);
    m_useButton = barButton(QStringLiteral("Use"), root);
    m_useButton->hide();
    m_cancelButton->addAction(bindToLifetime(this, [this] { cancel(); }));
    m_shutterButton->addAction(bindToLifetime(this, [this] { takePicture(); }));
    m_useButton->addAction(bindToLifetime(this, [this] { finish(); }));
}

void ImagePickerController::viewDidLayoutSubviews()
{
    // Layout can run before viewDidLoad made the subviews; there is nothing to place then.
    if (!m_previewView)
        return;
    const QRect bounds = view()->rect();
    const QRect picture(0, 0, bounds.width(), bounds.height() - kBarHeight);
    m_previewView->setFrame(picture);
    m_cropView->setFrame(picture);
    const int barTop = bounds.height() - kBarHeight;
    // Cancel at the left, the shutter in the middle, Use at the right, with a gap between them.
    const int side = 90;
    // On a 400-point-wide view, middle = 400 - 2 × 102 = 196. Cancel spans 8–98, the shutter
    // 102–298 and Use 302–392, four points apart.
    const int middle = bounds.width() - 2 * (8 + side + 4);
    m_cancelButton->setFrame(QRect(8, barTop + 5, side, kBarHeight - 10));
    m_shutterButton->setFrame(QRect((bounds.width() - middle) / 2, barTop + 5, middle, kBarHeight - 10));
    m_useButton->setFrame(QRect(bounds.width() - 8 - side, barTop + 5, side, kBarHeight - 10));
}

void ImagePickerController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // A picker that already holds a picture or has ended does not restart its source when the view
    // appears again.
    if (m_original.isNull() && !m_ended) {
        if (m_sourceType == SourceType::Camera)
            startCamera();
        else
            chooseFile();
    }
}

void ImagePickerController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    stopCamera();
}

void ImagePickerController::startCamera()
{
    if (m_device)
        return;
    // The front camera is preferred, then the first listed device. With none, no preview arrives
    // and the shutter does nothing.
    m_device = CaptureDevice::deviceAtPosition(CaptureDevicePosition::Front);
    if (!m_device) {
        const auto devices = CaptureDevice::devices();
        m_device = devices.empty() ? nullptr : devices.front();
    }
    if (!m_device)
        return;
    // Only the newest frame waits; one main-queue call at a time carries it over.
    std::weak_ptr<FrameSlot> slot = m_slot;
    auto show = bindToLifetime(this, [this] { showPreviewFrame(); });
    m_device->startStreaming([slot, show](VideoFramePtr frame) {
        const std::shared_ptr<FrameSlot> target = slot.lock();
        if (!target || !frame)
            return;
        // The conversion runs before the lock is taken, so the main thread only ever waits for the
        // swap.
        QImage image = pictureOf(*frame);
        std::lock_guard<std::mutex> lock(target->mutex);
        target->image = std::move(image);
        if (!target->queued) {
            target->queued = true;
            MainQueue::async(show);
        }
    });
}

void ImagePickerController::stopCamera()
{
    if (!m_device)
        return;
    m_device->stopStreaming();
    m_device.reset();
}

void ImagePickerController::showPreviewFrame()
{
    QImage image;
    {
        std::lock_guard<std::mutex> lock(m_slot->mutex);
        image = std::move(m_slot->image);
        // Clearing queued under the lock lets the next frame schedule a fresh call.
        m_slot->queued = false;
    }
    // Once a picture is picked, late frames no longer replace the preview.
    if (image.isNull() || !m_original.isNull())
        return;
    m_preview = image;
    if (m_previewView)
        m_previewView->setImage(Image(QPixmap::fromImage(image)));
}

void ImagePickerController::takePicture()
{
    if (m_preview.isNull())
        return;
    stopCamera();
    picked(m_preview);
}

void ImagePickerController::chooseFile()
{
    // Stops a second dialog opening while one is open. An empty or unreadable answer cancels the
    // picker.
    if (m_chooserOpen)
        return;
    m_chooserOpen = true;
    fileChooser()(view(), bindToLifetime(this, [this](const QString &path) {
        m_chooserOpen = false;
        const QImage image = path.isEmpty() ? QImage() : readPicture(path);
        if (image.isNull())
            cancel();
        else
            picked(image);
    }));
}

void ImagePickerController::picked(const QImage &image)
{
    m_original = image;
    // Without editing the picker reports at once. With editing it swaps the preview for the crop
    // view and waits for Use.
    if (!m_allowsEditing) {
        finish();
        return;
    }
    m_previewView->hide();
    m_shutterButton->hide();
    m_cropView->setImage(image);
    m_cropView->show();
    m_useButton->show();
}

void ImagePickerController::finish()
{
    // A second Use, or a Use after cancel, does nothing. EditedImage and CropRect come from the
    // crop view's square at this moment.
    if (m_original.isNull() || m_ended)
        return;
    m_ended = true;
    QVariantMap info{{OriginalImage, m_original}};
    if (m_allowsEditing) {
        info.insert(EditedImage, m_cropView->croppedImage());
        info.insert(CropRect, m_cropView->cropRect());
    }
    if (ImagePickerControllerDelegate *delegate = m_delegate.get())
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(this, info);
}

void ImagePickerController::cancel()
{
    // Setting m_ended also blocks a later finish, so the delegate hears at most one outcome.
    if (m_ended)
        return;
    m_ended = true;
    stopCamera();
    if (ImagePickerControllerDelegate *delegate = m_delegate.get())
        delegate->imagePickerControllerDidCancel(this);
}

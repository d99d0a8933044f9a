#pragma once
// What an image picker tells when the person has chosen a picture or given up. Called on the main
// thread; the picker does not own its delegate, and the delegate dismisses the picker.
#include <QVariantMap>

class ImagePickerController;

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    // `info`: ImagePickerController::OriginalImage (QImage), and with editing allowed EditedImage
    // (the square cut, QImage) and CropRect (QRect, in the original's pixels).
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController *picker, const QVariantMap &info) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController *picker) = 0;
};

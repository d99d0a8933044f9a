#pragma once
// Without SMTP settings a mail is saved as a draft: the MIME message is written to
// "<data folder>/Drafts/<time>-<id>.eml" (atomically) and handed to the desktop's mail program,
// which opens it for the user to send. The result is "saved", never "sent": nothing has left
// the machine. The shared opener is the desktop's; tests install one that records the files.
// `saveDraft` may run on any thread; openers are called on the main queue.
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class MailDraftOpener {
public:
    virtual ~MailDraftOpener() = default;
    // Hands the draft file to the mail program; answers whether it was handed over.
    virtual bool openDraft(const QString &path) = 0;

    static MailDraftOpener &shared();
    // Installs an opener (null restores the desktop's); answers the previous one.
    static std::shared_ptr<MailDraftOpener> setShared(std::shared_ptr<MailDraftOpener> opener);
};

class DesktopMailDraftOpener : public MailDraftOpener {
public:
    bool openDraft(const QString &path) override;
};

class MailDraftHandOff {
public:
    // Writes the draft; answers its path, or none when it could not be written.
    static std::optional<QString> saveDraft(const QByteArray &message);
    static QString draftsDirectory();
};

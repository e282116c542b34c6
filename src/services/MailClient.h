#pragma once
// Hands an e-mail (subject, body, recipients, attached files) to the user's mail program, which shows it
// in its compose window; the user sends it from there. The mail programs are the desktop entries that
// handle mailto: links; the chosen one is the value "MailClient" of the program's key
// (Software\Quintaros\<program>) in the settings store and becomes
// the desktop's mailto: handler when a message is handed over. The hand-over itself is `xdg-email`,
// started with an argument vector (never through a shell).
#include <string>
#include <vector>

#include "services/Models.h"

namespace kalma {

struct TAttachment {
    std::string FileName;     // full path of the file
    std::string DisplayName;  // the name shown for it
};

class TAttachments {
  public:
    // An empty display name becomes the file name.
    void AddAttachment(const std::string& FileName, const std::string& DisplayName = {});
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    const TAttachment& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
    const std::vector<TAttachment>& items() const { return items_; }

  private:
    std::vector<TAttachment> items_;
};

struct TRecipient {
    std::string email;
    std::string Name;
};

class TRecipients {
  public:
    // Both texts trimmed; the name defaults to the address; an empty address adds nothing.
    void AddMail(const std::string& Email, const std::string& Name = {});
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    const TRecipient& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
    const std::vector<TRecipient>& items() const { return items_; }

  private:
    std::vector<TRecipient> items_;
};

// A desktop entry that handles mailto: links.
struct MailProgram {
    std::string name;  // the entry's Name
    std::string id;    // its desktop file id, e.g. "thunderbird.desktop"
};

// The desktop entries that handle mailto: links, by desktop file id, user entries before system ones
// ($XDG_DATA_HOME, then $XDG_DATA_DIRS), hidden ones left out, sorted by name.
std::vector<MailProgram> mailPrograms();

class TMailClient {
  public:
    // Reads the mail programs and the remembered choice: its position in the list, or the first program
    // when it is no longer there, or -1 when there is none.
    TMailClient();

    // Empties attachments, body and the three recipient lists; the subject stays.
    void Clear();
    // Fills the combo with the programs' names and selects the chosen one. Choosing another entry is
    // told with ChooseProgram, which remembers it.
    void Cargo_Combo_Programas(ComboModel& Combo) const;
    void ChooseProgram(int index);

    // Hands the message over. Answers false, after telling why through muestro_error, when no program is
    // chosen, an attachment is missing, an address is not one, or the hand-over failed.
    bool Send();

    std::string Subject;
    std::vector<std::string> Body;
    TAttachments AttachmentFiles;
    TRecipients MailTo, MailCC, MailBCC;

    int ClientIndex() const { return fClientIndex; }
    const std::vector<MailProgram>& MailClients() const { return FMailClients; }

  private:
    int fClientIndex = -1;
    std::vector<MailProgram> FMailClients;
};

// Runs a program with `args` (no shell) and waits for it; answers its exit status, or -1 when it could not
// be started or did not end normally. A hand-over (`mayStayOpen`) that is still running after a while is
// the mail program itself, left open: that answers 0 without waiting further.
int runProgram(const std::string& program, const std::vector<std::string>& args, bool mayStayOpen = false);

}  // namespace kalma

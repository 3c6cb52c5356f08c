#pragma once
// KClipboardManagerT<T>: up to four buttons in the caption bar of a window that move one object of
// type T through the clipboard ("copy", "paste") or through a file ("load", "save"). The object is
// always carried as one XML element that its own store routine writes and reads:
//     void T::Store(KXMLStorage& storage);   // both directions
// T is a KObject: it is the sender of the change event a paste or a load posts.
//
// The clipboard holds the element under the format registered for the manager's name, as the
// indented "utf-8" document with its declaration. A paste takes whatever the clipboard holds under
// that format, from this process or another program: the object's store routine must bring every
// value it reads into range. Load and save go through the installed file handler (the file dialog
// installs it); without one the two buttons do nothing.
//
// The commands catch nothing: a clipboard, parser or store failure leaves the click handler as a
// KException (to the code that runs the event queue), and then the owner is not laid out again and
// no change event is posted; when reading or parsing fails the object is unchanged.
#include <cstdint>
#include <type_traits>

#include "core/KEvent.h"
#include "core/KException.h"
#include "core/KString.h"
#include "io/KClipboard.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControl.h"
#include "ui/window/style/KStyleNames.h"

// ---------------------------------------------------------------- the file seam

// One load or save that a manager asks of the file dialog. Save: element holds the object as a
// copy would put it on the clipboard; the handler asks for a file and writes the element there.
// Load: element is empty; the handler asks for a file and reads its root element into it.
struct KClipboardManagerFileRequest
{
    bool save = false;
    KControl* owner = nullptr;         // the window the dialog belongs to
    KString dialogName;                // the manager's name with "io" appended
    KString fileTypeName;              // the file filter's name
    const char* extensions = nullptr;  // separated by ";", without dots
    KString title;                     // the dialog's caption (the load or the save title)
    KXMLItem* element = nullptr;
};

// [user-interface] True when the element was written (save) or read (load); false when the user
// cancelled. Failures raise KException.
using KClipboardManagerFileHandler = bool (*)(KClipboardManagerFileRequest& request);

// [user-interface] Installs the handler of every manager's "load" and "save" (null: none, the
// buttons do nothing); answers the one installed before.
KClipboardManagerFileHandler KSetClipboardManagerFileHandler(KClipboardManagerFileHandler handler);
KClipboardManagerFileHandler KGetClipboardManagerFileHandler();

// ---------------------------------------------------------------- shared pieces

namespace KClipboardManagerDetail
{
// The largest clipboard document a paste parses: far beyond any one object's element, so that
// megabytes of outside data are refused before the parser builds a tree of them.
constexpr int64_t DefaultMaxDataSize = int64_t(1) << 20;

// [user-interface] The root element of the format's data into element. Raises what the clipboard
// raises, "System memory error occured. " for data above maxSize, and "The XML does not contain
// any elements." when the data holds no tag; the parser's errors come through as they are.
void ReadElement(uint32_t format, KXMLItem& element, int64_t maxSize);

// A plain caption button named so, showing the standard icon, added to the owner's caption bar.
KCaptionButton* MakeButton(KControl* owner, const char* name, int32_t icon);

// The tree lock of the owner's root window; null without an owner (the commands then lock nothing).
inline KERWLock* TreeLockOf(const KControl* owner) { return owner != nullptr ? owner->GetTreeLock() : nullptr; }
}  // namespace KClipboardManagerDetail

// ---------------------------------------------------------------- the manager

template <class T>
class KClipboardManagerT : public KEventTarget
{
    static_assert(std::is_base_of_v<KObject, T>, "the object is the sender of the change event");

public:
    using ChangeEvent = KEvent<KOnNotifyParams, KHandlerNoAdditionals>;

    // [user-interface] No object, no owner, no format yet, empty texts and no buttons.
    KClipboardManagerT() = default;
    // [user-interface] Pending posts of the change event are dropped; the caption buttons stay with
    // their owner, which deletes them.
    ~KClipboardManagerT() override = default;
    KClipboardManagerT(const KClipboardManagerT&) = delete;
    KClipboardManagerT& operator=(const KClipboardManagerT&) = delete;

    // [user-interface] Stores everything and forgets the owner (AddCaptionButtons sets it).
    void Configure(T* newObject, const KString& newName, const KString& newFileTypeName, const char* newExtensions,
                   const KString& newLoadTitle, const KString& newSaveTitle, bool newRelayout)
    {
        object = newObject;
        name = newName;
        fileTypeName = newFileTypeName;
        extensions = newExtensions;
        loadTitle = newLoadTitle;
        saveTitle = newSaveTitle;
        relayoutAfterReading = newRelayout;
        owner = nullptr;
    }

    // [user-interface] The band settings window's name for AddCaptionButtons.
    void CreateButtons(KControl* control, bool copyAndPaste, bool loadAndSave)
    {
        AddCaptionButtons(control, copyAndPaste, loadAndSave);
    }

    // [user-interface] Stores the owner and adds "copy" and "paste" (icons 36 and 37) and/or
    // "load" and "save" (icons 22 and 23) to its caption bar, plain buttons bound to the commands;
    // the last one made gets flag 16.
    void AddCaptionButtons(KControl* newOwner, bool withCopyAndPaste, bool withLoadAndSave)
    {
        owner = newOwner;
        if (owner == nullptr)
            return;
        KCaptionButton* last = nullptr;
        if (withCopyAndPaste)
        {
            copyButton = KClipboardManagerDetail::MakeButton(owner, "copy", KStdIconClipboardCopy);
            copyButton->OnClick().AddHandler(this, &KClipboardManagerT::OnCopyClicked);
            pasteButton = KClipboardManagerDetail::MakeButton(owner, "paste", KStdIconClipboardPaste);
            pasteButton->OnClick().AddHandler(this, &KClipboardManagerT::OnPasteClicked);
            last = pasteButton;
        }
        if (withLoadAndSave)
        {
            loadButton = KClipboardManagerDetail::MakeButton(owner, "load", KStdIconLoad);
            loadButton->OnClick().AddHandler(this, &KClipboardManagerT::OnLoadClicked);
            saveButton = KClipboardManagerDetail::MakeButton(owner, "save", KStdIconSave);
            saveButton->OnClick().AddHandler(this, &KClipboardManagerT::OnSaveClicked);
            last = saveButton;
        }
        if (last != nullptr)
            last->SetFlag(KCaptionButton::FlagLast, true);
    }

    // [user-interface] The object to the clipboard: under the owner's tree lock (shared) the object
    // writes itself into a root element named by the name, which replaces the clipboard's content.
    void OnCopyClicked(KOnItemParams<KCaptionButton*>* /*params*/)
    {
        if (object == nullptr)
            return;
        KScopedSynchronizationLock guard(KClipboardManagerDetail::TreeLockOf(owner), KControl::TreeLockShared);
        const uint32_t target = EnsureFormat();
        KXMLStorage storage(name);
        object->Store(storage);
        KClipboardPutXML(target, storage.GetRoot());
    }

    // [user-interface] The object from the clipboard: under the owner's tree lock (exclusive) the
    // clipboard's element of the format is read, whatever its name, and the object reads itself
    // from it; then the owner is laid out again (when asked) and the change event is posted with
    // the object as sender.
    void OnPasteClicked(KOnItemParams<KCaptionButton*>* /*params*/)
    {
        if (object == nullptr)
            return;
        KScopedSynchronizationLock guard(KClipboardManagerDetail::TreeLockOf(owner), KControl::TreeLockExclusive);
        const uint32_t source = EnsureFormat();
        KXMLItem element;
        KClipboardManagerDetail::ReadElement(source, element, maxDataSize);
        ReadObject(element);
    }

    // [user-interface] Through the installed file handler: the object written by the store routine
    // is saved, or a file's element is read as a paste reads the clipboard's.
    void OnSaveClicked(KOnItemParams<KCaptionButton*>* /*params*/)
    {
        KClipboardManagerFileHandler handler = KGetClipboardManagerFileHandler();
        if (object == nullptr || handler == nullptr)
            return;
        KXMLStorage storage(name);
        {
            KScopedSynchronizationLock guard(KClipboardManagerDetail::TreeLockOf(owner), KControl::TreeLockShared);
            object->Store(storage);
        }
        KClipboardManagerFileRequest request = MakeRequest(true, &storage.GetRoot());
        handler(request);
    }
    void OnLoadClicked(KOnItemParams<KCaptionButton*>* /*params*/)
    {
        KClipboardManagerFileHandler handler = KGetClipboardManagerFileHandler();
        if (object == nullptr || handler == nullptr)
            return;
        KXMLItem element;
        KClipboardManagerFileRequest request = MakeRequest(false, &element);
        // The dialog runs its own modal loop: the tree is locked only once the file was read.
        if (!handler(request))
            return;
        KScopedSynchronizationLock guard(KClipboardManagerDetail::TreeLockOf(owner), KControl::TreeLockExclusive);
        ReadObject(element);
    }

    // Posted with the object as sender after a paste or a load.
    ChangeEvent& OnChange() { return changeEvent; }

    T* GetObject() const { return object; }
    KControl* GetOwner() const { return owner; }
    const KString& GetName() const { return name; }
    const KString& GetFileTypeName() const { return fileTypeName; }
    const char* GetExtensions() const { return extensions; }
    const KString& GetLoadTitle() const { return loadTitle; }
    const KString& GetSaveTitle() const { return saveTitle; }
    bool GetRelayoutAfterReading() const { return relayoutAfterReading; }
    // 0 until the first copy or paste registers it.
    uint32_t GetFormat() const { return format; }
    KCaptionButton* GetCopyButton() const { return copyButton; }
    KCaptionButton* GetPasteButton() const { return pasteButton; }
    KCaptionButton* GetLoadButton() const { return loadButton; }
    KCaptionButton* GetSaveButton() const { return saveButton; }

    // The largest clipboard document a paste reads (bytes).
    int64_t GetMaxDataSize() const { return maxDataSize; }
    void SetMaxDataSize(int64_t bytes) { maxDataSize = bytes; }

private:
    uint32_t EnsureFormat()
    {
        if (format == 0)
            format = KRegisterClipboardFormat(name);
        return format;
    }

    void ReadObject(KXMLItem& element)
    {
        KXMLStorage storage(&element, 0);
        object->Store(storage);
        if (relayoutAfterReading && owner != nullptr)
            owner->UpdateLayout();
        KOnNotifyParams record;
        record.sender = object;
        changeEvent.Post(record);
    }

    KClipboardManagerFileRequest MakeRequest(bool save, KXMLItem* element) const
    {
        KClipboardManagerFileRequest request;
        request.save = save;
        request.owner = owner;
        request.dialogName = name + KString("io");
        request.fileTypeName = fileTypeName;
        request.extensions = extensions;
        request.title = save ? saveTitle : loadTitle;
        request.element = element;
        return request;
    }

    uint32_t format = 0;
    T* object = nullptr;
    KControl* owner = nullptr;
    KString name;
    KString fileTypeName;
    const char* extensions = nullptr;
    KString loadTitle;
    KString saveTitle;
    bool relayoutAfterReading = false;
    ChangeEvent changeEvent;
    KCaptionButton* copyButton = nullptr;
    KCaptionButton* pasteButton = nullptr;
    KCaptionButton* loadButton = nullptr;
    KCaptionButton* saveButton = nullptr;
    int64_t maxDataSize = KClipboardManagerDetail::DefaultMaxDataSize;
};

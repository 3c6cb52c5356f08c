// The documentation page writer and the "Help" caption button's generator tool.
#include "ui/editors/KDocumentationWriter.h"

#include <algorithm>
#include <string>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "io/KFile.h"
#include "io/KModule.h"
#include "io/KStartup.h"
#include "io/KStdFileStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/lists/KFileDialog.h"
#include "ui/lists/KFileFilter.h"
#include "ui/window/KWindowSystem.h"
#include "ui/window/KWindows.h"
#include "ui/window/markup/KConvertHelpToXhtml.h"
#include "ui/window/style/KDrawerUsingStyle.h"
#include "ui/window/style/KStyle.h"

namespace
{

// The four tags are keys into a control's tag table. The first one is stored inverted: its
// presence means the control is left out, so a control without marks is documented.
constexpr int32_t NotDocumentedTag = KMakeControlTag('K', 'N', 'D', 'C');
constexpr int32_t GroupTag = KMakeControlTag('K', 'G', 'R', 'P');
constexpr int32_t CaptionPanelTag = KMakeControlTag('K', 'C', 'P', 'N');
constexpr int32_t PluginEditorTag = KMakeControlTag('K', 'P', 'E', 'D');

// The picture paths are relative to the page, so the images folder has to stay beside the page
// file, where WritePage puts it.
constexpr const char* PictureStart = "<img src=\"images/";
constexpr const char* TypePictureStart = "<img src=\"images/controls/";
// Opens an h3 heading that the code using it closes after the title text, so the picture and the
// title share one heading.
constexpr const char* HeadingPictureStart = "<h3><img src=\"images/";
constexpr const char* PictureEnd = "\" />";
constexpr const char* CentredPictureEnd = "\" align=\"center\" />";
constexpr const char* TypeInfoStart = "<div class=\"controltypeinfo\">";
constexpr const char* TypeInfoEnd = "</div>";
constexpr char16_t LF = 10;

// Ids keep at most this many characters in a picture name; names stay below this length with
// their folder.
constexpr int32_t IdPartLength = 56;
constexpr int32_t PathLengthLimit = 250;
constexpr int32_t LastImageNumber = 999;

// A marker object in a control's tag table.
class Mark : public KObject
{
};

// Brings the mark to the wanted state and touches the table only on a change: setting twice keeps
// one marker object, and clearing an absent mark does nothing. A null control is ignored.
void SetMark(KControl* control, int32_t tag, bool on)
{
    if (control == nullptr)
        return;
    auto& tags = control->GetTags();
    const bool has = tags.Find(tag) != nullptr;
    if (on && !has)
        tags.Attach(tag, new Mark, true);
    else if (!on && has)
        tags.Remove(tag);
}

bool HasMark(const KControl* control, int32_t tag)
{
    return control != nullptr && control->GetTags().Find(tag) != nullptr;
}

// A function-local static, built on first use and then shared by the whole process. It starts
// empty, which SourceFile takes as having no source files. Nothing here locks it.
KString& SourceFolder()
{
    static KString folder;
    return folder;
}

KString& OutputFolder()
{
    static KString folder;
    return folder;
}

// The page is 8-bit text as it declares: ISO-8859-1, anything beyond it as "?".
void WriteLatin1(KStream& stream, const KString& text, bool lineEnd)
{
    // The text is gathered first so that the stream gets one write per call. Markup characters
    // pass through unescaped, because callers hand over finished HTML.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.Length()) + 1);
    for (int i = 0; i < text.Length(); ++i)
    {
        const char16_t c = text[i];
        bytes.push_back(c < 256 ? static_cast<char>(c) : '?');
    }
    if (lineEnd)
        bytes.push_back('\n');
    // Empty text without a line end writes nothing at all, whereas Line with empty text still
    // writes its newline.
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void Line(KStream& stream, const KString& text) { WriteLatin1(stream, text, true); }

KString Documentation(const char* name)
{
    // The texts come from a windows module. With no module, or one of another class, the result is
    // empty and the page gets a blank line in that place.
    auto* module = dynamic_cast<KWindowsModule*>(KGetModule());
    return module != nullptr ? module->LoadDocumentation(KString(name)) : KString();
}

KString ModuleName()
{
    KModule* module = KGetModule();
    return module != nullptr ? module->GetName() : KString();
}

KString SourceFile(const KString& name)
{
    // A leading slash marks a full path, which is used as it stands even when no source folder is
    // set. The empty result further down is skipped by AppendFile.
    if (!name.IsEmpty() && name[0] == '/')
        return name;
    // Without a source folder there are no source files: nothing is read from the current folder.
    if (SourceFolder().IsEmpty())
        return KString();
    return KFile::JoinPath(SourceFolder(), name);
}

// The text between the first "<name>" and the next "</name>", without regard to case.
KString ExtractName(const KString& text)
{
    const int start = text.FindNoCase("<name>");
    if (start < 0)
        return KString();
    // 6 is the length of "<name>". For "<name>Gain</name>" start is 0, from is 6 and end is 10, so
    // the result is the 4 characters "Gain". Without a closing tag the rest of the text is the
    // name.
    const int from = start + 6;
    const int end = text.FindNoCase("</name>", from);
    return end < 0 ? text.Mid(from) : text.Mid(from, end - from);
}

// Replaces every "<img icon...>" tag (without regard to case) by what make returns; the count.
template <class Make>
int ReplaceIconTags(KString& text, Make make)
{
    int count = 0;
    int at = 0;
    while ((at = text.FindNoCase("<img icon", at)) >= 0)
    {
        // A tag without ">" runs to the end of the text, so everything after its start is
        // replaced.
        const int close = text.IndexOf('>', at);
        const int end = close < 0 ? text.Length() : close + 1;
        // Called once per tag found, so when make saves a picture, a title with two icon tags
        // produces two picture files.
        const KString replacement = make();
        text.Delete(at, end - at);
        text.Insert(at, replacement);
        // The search goes on behind the inserted text, so a replacement is not scanned again and
        // the loop ends whatever make returns.
        at += replacement.Length();
        ++count;
    }
    return count;
}

// These three control types get a block even without help text, provided WriteControl finds a
// title for them, and they take the large heading when they are big enough.
bool IsWindowish(const KControl* control)
{
    const int32_t type = control->GetControlType();
    return type == KControlTypeWindow || type == KControlTypePanel || type == KControlTypeControl;
}

// Tells an owned window, such as a dialog, from a main window. A control without a root counts as
// having no owner, so it is treated like a main window.
bool RootHasOwner(const KControl* control)
{
    const KControl* root = control->GetRoot();
    return root != nullptr && root->GetOwnerWindow() != nullptr;
}

KStyle* StyleOfRoot(const KControl* control)
{
    // The root's own style wins over the default style of the window list. The result is null when
    // neither exists, and callers have to allow for that.
    KControl* root = control->GetRoot();
    KStyle* style = root != nullptr ? root->GetStyle() : nullptr;
    if (style == nullptr && KGetWindows() != nullptr)
        style = KGetWindows()->GetDefaultStyle();
    return style;
}

void SavePicture(KBitmap& bitmap, const KString& folder, const KString& name)
{
    bitmap.SavePNGFile(KFile::JoinPath(folder, name));
}

// The images folder is emptied only when an earlier run made it (it holds the marker); a folder
// of the user's that happens to be called "images" is kept, and the pictures get free names in it.
void PrepareImagesFolder(const KString& folder)
{
    // Both the existence of the folder and the marker are read before anything is deleted, because
    // the decision rests on the state the earlier run left behind.
    const std::string marker = KFile::JoinPath(folder, KDocumentationWriter::ImagesMarkerFile).ToUTF8();
    const bool existed = KFile::DirectoryExists(folder);
    if (existed && KOS::FileExists(marker))
    {
        // A failed deletion does not end the run. Files that remain are not overwritten at first,
        // because ChooseImageName looks for a free name.
        try
        {
            KFile::DeleteDirectory(folder, false);
        }
        catch (const KException&)
        {
        }
    }
    else if (existed)
        return;
    // Reached for a new folder and for one just emptied. Writing the marker here is what lets the
    // next run empty the folder again. A failure at this point does not end the run by itself.
    try
    {
        KFile::CreatePath(folder);
        KStdFileStream mark(KString::FromUTF8(marker), KStdFileStream::CreateNew);
    }
    catch (const KException&)
    {
    }
}

}  // namespace

// ---------------------------------------------------------------- the type map

bool KDocumentationWriter::TypeMap::Contains(const KString& name) const
{
    // The mask keeps the low five bits, so a hash of 70 lands in bucket 6. It works as a remainder
    // only while BucketCount is a power of two. Hash and comparison both ignore case, so "Knob"
    // and "KNOB" meet in the same bucket.
    for (const auto& entry : buckets_[name.HashNoCase() & (BucketCount - 1)])
        if (KStringUtils::CompareNoCase(entry.first, name) == 0)
            return true;
    return false;
}

void KDocumentationWriter::TypeMap::Insert(const KString& name, const KString& block)
{
    // The bucket has to be chosen exactly as in Contains, otherwise stored names would not be
    // found.
    auto& bucket = buckets_[name.HashNoCase() & (BucketCount - 1)];
    auto at = bucket.begin();
    for (; at != bucket.end(); ++at)
    {
        const int order = KStringUtils::CompareNoCase(at->first, name);
        if (order == 0)
            return;
        // Stops at the first larger name and inserts in front of it, which keeps the bucket
        // sorted: with b and d stored, c goes before d. If no name is larger, the new one goes to
        // the end.
        if (order > 0)
            break;
    }
    bucket.insert(at, {name, block});
    ++count_;
}

void KDocumentationWriter::TypeMap::Clear()
{
    for (auto& bucket : buckets_)
        bucket.clear();
    count_ = 0;
}

std::vector<std::pair<KString, KString>> KDocumentationWriter::TypeMap::Entries() const
{
    std::vector<std::pair<KString, KString>> entries;
    for (const auto& bucket : buckets_)
        entries.insert(entries.end(), bucket.begin(), bucket.end());
    return entries;
}

// ---------------------------------------------------------------- marks and settings

void KDocumentationWriter::SetDocumented(KControl* control, bool on) { SetMark(control, NotDocumentedTag, !on); }
bool KDocumentationWriter::IsDocumented(const KControl* control)
{
    // Null counts as not documented, which is what lets WriteControl return at once for a null
    // control.
    return control != nullptr && !HasMark(control, NotDocumentedTag);
}
void KDocumentationWriter::SetGroup(KControl* control, bool on) { SetMark(control, GroupTag, on); }
bool KDocumentationWriter::IsGroup(const KControl* control) { return HasMark(control, GroupTag); }
void KDocumentationWriter::SetCaptionPanel(KControl* control, bool on) { SetMark(control, CaptionPanelTag, on); }
bool KDocumentationWriter::IsCaptionPanel(const KControl* control) { return HasMark(control, CaptionPanelTag); }
void KDocumentationWriter::SetPluginEditor(KControl* control, bool on) { SetMark(control, PluginEditorTag, on); }
bool KDocumentationWriter::IsPluginEditor(const KControl* control) { return HasMark(control, PluginEditorTag); }

KString KDocumentationWriter::GetSourceFolder() { return SourceFolder(); }
void KDocumentationWriter::SetSourceFolder(const KString& folder) { SourceFolder() = folder; }
KString KDocumentationWriter::GetOutputFolder() { return OutputFolder(); }
void KDocumentationWriter::SetOutputFolder(const KString& folder) { OutputFolder() = folder; }

// ---------------------------------------------------------------- files and pictures

void KDocumentationWriter::AppendFile(const KString& path, KStream& stream)
{
    // A missing file is skipped silently, which makes the introduction, the numbered files and the
    // closing file optional. The bytes are copied unconverted, so the source files should already
    // be in the page's encoding.
    if (path.IsEmpty() || !KOS::FileExists(path.ToUTF8()))
        return;
    KStdFileStream file(path, KStdFileStream::ReadOnly);
    file.CopyTo(stream);
}

KString KDocumentationWriter::ChooseImageName(const KString& folder, const KString& base)
{
    // The plain name is tried first and numbers follow from 0: with Gain.png and Gain0.png present
    // the result is Gain1.png. The name is not reserved, so the picture has to be saved before the
    // next name is chosen.
    KString name = base + ".png";
    if (!KOS::FileExists(KFile::JoinPath(folder, name).ToUTF8()))
        return name;
    for (int32_t number = 0; number <= LastImageNumber; ++number)
    {
        name = base + KString::Printf("%d", number) + ".png";
        // The last number is accepted without a look at the disk, so the loop ends with a usable
        // name even in a full folder, at the price of overwriting picture 999.
        if (number == LastImageNumber || !KOS::FileExists(KFile::JoinPath(folder, name).ToUTF8()))
            break;
    }
    return name;
}

KString KDocumentationWriter::SaveControlSnapshot(KControl* control, const KBitmap& windowBitmap, const KString& folder)
{
    if (windowBitmap.GetWidth() == 0 || windowBitmap.GetHeight() == 0)
        return KString();
    // A control with no width or height still yields a picture of at least one pixel.
    const int32_t width = std::max(1, control->GetEffectiveWidth());
    const int32_t height = std::max(1, control->GetEffectiveHeight());
    KBitmap picture;
    picture.Create(width, height);
    picture.Fill(0);
    // The corner is given as the last column and row, hence the minus 1: a 100 by 20 control fills
    // columns 0 to 99 and rows 0 to 19. The source position is the control's place in the window,
    // so the bitmap has to be that of the control's own window.
    picture.BitBltCopy(0, 0, width - 1, height - 1, windowBitmap, control->GetWindowPositionX(),
                       control->GetWindowPositionY());
    KString base = control->GetIdPath(IdPartLength);
    // Slashes would act as folders in the file name. Removing them can make two different id paths
    // equal; ChooseImageName then keeps their files apart by number.
    base.ReplaceNoCase("/", "");
    // A folder path of 230 characters leaves room for 20, so a longer base is cut to 20. With a
    // folder path of 250 or more there is no room to compute with and the base stays uncut.
    const int32_t room = PathLengthLimit - folder.Length();
    if (room > 0 && base.Length() > room)
        base = base.Mid(0, room);
    const KString name = ChooseImageName(folder, base);
    SavePicture(picture, folder, name);
    return name;
}

KString KDocumentationWriter::RenderControlImage(KControl* control, KCaptionButton* button, const KBitmap& windowBitmap,
                                                 const KString& folder)
{
    // Two ways lead to the picture. If the style shows the button through a control of its own,
    // that control is cut out of the window bitmap; otherwise the button's content is painted into
    // a new bitmap.
    KStyle* style = StyleOfRoot(control);
    if (style != nullptr)
    {
        if (KControl* shown = style->GetCaptionButtonControl(nullptr, button))
            return SaveControlSnapshot(shown, windowBitmap, folder);
    }
    // The drawer starts without a target because it is first needed for measuring: the bitmap can
    // be created only once the content's minimal size is known, and is set as the target
    // afterwards.
    KDrawerUsingStyle<KDrawerToKBitmap> drawer(nullptr, style);
    drawer.SetDrawState(1);
    int32_t width = 0, height = 0;
    KContentPainter::GetMinimalSize(button->GetContent(), &drawer, width, height);
    KBitmap picture;
    picture.Create(std::max(1, width), std::max(1, height));
    picture.Fill(0);
    drawer.SetTarget(&picture);
    KContentPainter::Paint(button->GetContent(), &drawer, KRect{0, 0, width - 1, height - 1});
    // The button's name is added to the control's id path, so the buttons of one caption get file
    // names that tell them apart.
    KString base = control->GetIdPath(IdPartLength) + "_" + button->GetName();
    base.ReplaceNoCase("/", "");
    const KString name = ChooseImageName(folder, base);
    SavePicture(picture, folder, name);
    return name;
}

// ---------------------------------------------------------------- the page

void KDocumentationWriter::WriteControl(KControl* control, KStream& stream, const KBitmap& windowBitmap,
                                        const KString& imagesFolder, TypeMap& types)
{
    // Returning here also skips the caption buttons, the type section and the children, since all
    // of them are handled further down in this method.
    if (!IsDocumented(control))
        return;
    // Filled once by the control and used twice: the "info" attribute gives the control's own
    // block, while "controlname", "control" and the "controlitem" entries give the section on its
    // type.
    KXMLItem description("help");
    control->GetHelpText(&description);
    KString info = description.GetAttributeOrDefault("info", KString());
    const bool windowish = IsWindowish(control);
    if (!info.IsEmpty() || windowish)
    {
        // The name is taken out before KConvertHelpToXhtml rewrites info in place, as the search
        // depends on the original name tags.
        KString title = IsPluginEditor(control) ? ModuleName() : ExtractName(info);
        // Only a window falls back to its id. A panel with neither help text nor a name therefore
        // writes no block, though its children are still visited.
        if (title.IsEmpty() && control->GetControlType() == KControlTypeWindow)
            title = control->GetId();
        if (!info.IsEmpty() || !title.IsEmpty())
        {
            KConvertHelpToXhtml(info);
            // An icon tag in the title becomes the control's picture. The result records that the
            // title already holds one, so that the h3 heading below does not add a second.
            const bool titlePicture = ReplaceIconTags(title, [&]() {
                                          return KString(PictureStart) +
                                                 SaveControlSnapshot(control, windowBitmap, imagesFolder) + PictureEnd;
                                      }) > 0;
            // In running text the icon stands for the control itself, so "Turn <img icon> knob"
            // reads "Turn the knob".
            ReplaceIconTags(info, []() { return KString("the"); });
            KString block;
            const int32_t larger = std::max(control->GetEffectiveWidth(), control->GetEffectiveHeight());
            // The larger side decides: a panel of 200 by 5 pixels gets the large heading, one of 7
            // by 7 falls through to the h3 forms. Other control types need the group mark to get
            // here.
            if ((windowish || IsGroup(control)) && larger >= 8)
            {
                const bool window = control->GetControlType() == KControlTypeWindow;
                block += LF;
                block += LF;
                block += window ? "<h1>" : "<h2>";
                block += title;
                block += window ? "</h1>" : "</h2>";
                block += LF;
                block += KString(PictureStart) + SaveControlSnapshot(control, windowBitmap, imagesFolder) +
                         CentredPictureEnd;
                block += LF;
            }
            else if (titlePicture)
            {
                block += LF;
                block += LF;
                block += "<h3>" + title + "</h3>";
            }
            else
            {
                block += LF;
                block += LF;
                block += KString(HeadingPictureStart) + SaveControlSnapshot(control, windowBitmap, imagesFolder) +
                         PictureEnd;
                block += LF;
                block += title + "</h3>";
            }
            // The title may have come from the module name or the window id, so a block can
            // consist of a heading alone.
            if (!info.IsEmpty())
            {
                block += LF;
                block += "<p>";
                block += LF;
                block += info;
                block += LF;
                block += "</p>";
            }
            // Written before the children are visited, which puts a container's text ahead of the
            // texts of what it contains.
            WriteLatin1(stream, block, false);
        }
    }
    // Caption buttons.
    if (!control->GetCaption().IsEmpty())
    {
        // Buttons are described only for a control with a caption text; hidden ones and those
        // without help are passed over.
        auto& buttons = control->GetCaptionButtons();
        for (int32_t i = 0; i < buttons.Count(); ++i)
        {
            KCaptionButton* button = buttons[i];
            if (button == nullptr || !button->GetFlag(KCaptionButton::FlagShown))
                continue;
            KString help = button->GetHelp();
            if (help.IsEmpty())
                continue;
            KString title = ExtractName(help);
            // Unlike a window, a button has no fallback title: help text without a name tag leaves
            // it off the page.
            if (title.IsEmpty())
                continue;
            KConvertHelpToXhtml(help);
            // The same scheme as for the control's title, but the picture is that of the button.
            // RenderControlImage saves a file on each call, so it runs either here or in the
            // heading below, not in both.
            const bool titlePicture = ReplaceIconTags(title, [&]() {
                                          return KString(PictureStart) +
                                                 RenderControlImage(control, button, windowBitmap, imagesFolder) +
                                                 PictureEnd;
                                      }) > 0;
            ReplaceIconTags(help, []() { return KString("the"); });
            KString block;
            if (titlePicture)
            {
                block += LF;
                block += "<h3>" + title + "</h3>";
                block += LF;
            }
            else
            {
                block += LF;
                block += LF;
                block += KString(HeadingPictureStart) +
                         RenderControlImage(control, button, windowBitmap, imagesFolder) + PictureEnd;
                block += LF;
                block += title + "</h3>";
            }
            block += LF;
            block += "<p>";
            block += LF;
            block += help;
            block += LF;
            block += "</p>";
            WriteLatin1(stream, block, false);
        }
    }
    // The first control of each type describes the type, on a main window's page only.
    if (!RootHasOwner(control))
    {
        // The name serves as the key across the whole recursion, because types is passed on by
        // reference. A parent is handled before its children, so the first control met in that
        // order supplies the picture and the text.
        const KString typeName = description.GetAttributeOrDefault("controlname", KString());
        if (!typeName.IsEmpty() && !types.Contains(typeName))
        {
            // Type pictures have a folder of their own, so their names are chosen independently of
            // the control pictures. An exception from creating it ends the page in WritePage.
            const KString typesFolder = KFile::JoinPath(imagesFolder, "controls");
            KFile::CreatePath(typesFolder);
            KString block = "<h2>" + typeName + "</h2>";
            block += LF;
            block += LF;
            block +=
                KString(TypePictureStart) + SaveControlSnapshot(control, windowBitmap, typesFolder) + CentredPictureEnd;
            block += LF;
            block += LF;
            block += KString(TypeInfoStart) + description.GetAttributeOrDefault("control", KString()) + TypeInfoEnd;
            block += LF;
            block += LF;
            block += "<ul>";
            for (int32_t i = 0; i < description.GetSubItemCount(); ++i)
            {
                // Sub-items with other names are ignored. The list tags are written even when no
                // item matches.
                const KXMLItem* item = description.GetSubItemAt(i);
                if (item->GetName() == KString("controlitem"))
                {
                    block += "<li>" + item->GetText() + "</li>";
                    block += LF;
                }
            }
            block += "</ul>";
            KConvertHelpToXhtml(block);
            // The section is only stored here. WritePage prints the collected sections after the
            // control blocks and the source files.
            types.Insert(typeName, block);
        }
    }
    for (int32_t i = 0; i < control->GetChildCount(); ++i)
    {
        KControl* child = control->GetChild(i);
        // A hidden child or a caption panel is left out together with everything below it. The
        // shared bitmap is handed down because child positions refer to the same window.
        if (child != nullptr && child->GetVisibleFlag() && !IsCaptionPanel(child))
            WriteControl(child, stream, windowBitmap, imagesFolder, types);
    }
}

void KDocumentationWriter::WritePage(KControl* control, const KString& pagePath)
{
    if (control == nullptr)
        return;
    // Declared outside the try block so that the handler can still close it after a failure.
    KStdFileStream page;
    try
    {
        // A page path without a folder part is taken from the current folder, as a full path.
        const KString path = KFile::NormalizePath(pagePath);
        // Opened before the images folder is prepared: if the page cannot be created, the
        // exception leaves the pictures of an earlier run untouched.
        page.Open(path, KStdFileStream::CreateNew);
        const KString imagesFolder = KFile::JoinPath(KExtractFilePath(path), "images");
        PrepareImagesFolder(imagesFolder);
        // Copied once, before the controls are walked, so the snapshots show the same state of the
        // window. It covers the root rather than the control, as the snapshots are cut out at
        // window positions.
        KBitmap windowBitmap;
        if (KWindows* windows = KGetWindows(); windows != nullptr && windows->GetWindowSystem() != nullptr)
            windows->GetWindowSystem()->CopyWindowBitmap(control->GetRoot(), windowBitmap);

        Line(page, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
        Line(page, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">");
        Line(page, "<head>");
        Line(page, "<title>" + ModuleName() + "</title>");
        Line(page, Documentation("DTAGS"));
        Line(page, "<link rel=\"stylesheet\" href=\"styles.css\" type=\"text/css\" />");
        Line(page, "</head>");
        Line(page, "<body>");
        AppendFile(SourceFile("GENDOC_INTRO.txt"), page);
        Line(page, Documentation("DBEGIN"));
        if (IsPluginEditor(control))
            Line(page, Documentation("DBEGINMAIN"));
        // Filled during WriteControl and read near the end of the page, so it has to outlive the
        // whole walk.
        TypeMap types;
        WriteControl(control, page, windowBitmap, imagesFolder, types);
        // The listed files follow in list order. A name with a leading slash is read from where it
        // points, the others from the source folder.
        const KStringList& sources = KGetGlobalStringList(KDocumentationSourceList);
        for (int32_t i = 0; i < sources.Count(); ++i)
            AppendFile(SourceFile(sources[i]), page);
        // Each number is tried on its own, so a gap does not stop the sequence: with files 1 and 3
        // present both are added.
        for (int32_t number = 1; number <= 9; ++number)
            AppendFile(SourceFile(KString::Printf("GENDOC_%d.txt", number)), page);
        // The same test by which WriteControl collects type sections, so the chapter is left out
        // for owned windows, where types stays empty.
        if (!RootHasOwner(control))
        {
            for (int i = 0; i < 4; ++i)
                Line(page, KString());
            Line(page, "<br /><h1>Control specification</h1><br />");
            Line(page, KString());
            Line(page, KTranslate(KString(
                           "<p>Here we will discuss the general properties of all application controls. As a most "
                           "important rule you should note, that you can always use any question mark button or F1 "
                           "key with mouse cursor at a specified control to get detailed information about what it "
                           "does and how to use it. If the F1 key does not work, it is possible that some other "
                           "application is using it, so please try holding Ctrl, Alt, Shift or any combination.</p>")));
            // The order is by hash bucket and then by name, so the sections as a whole are not
            // alphabetical.
            for (const auto& entry : types.Entries())
            {
                Line(page, entry.second);
                Line(page, KString());
                Line(page, KString());
            }
        }
        Line(page, Documentation("DEND"));
        AppendFile(SourceFile("GENDOC_OUTRO.txt"), page);
        Line(page, "</body>");
        // Closes the html element, so the page reads as well-formed XHTML after its first line.
        Line(page, "</html>");
        // Closed inside the try block, so that a KException raised while closing is reported like
        // a failed write.
        page.Close();
    }
    catch (const KException& e)
    {
        // A second failure while closing is dropped, so the user sees the message of the first
        // error, which is the one that ended the run.
        try
        {
            page.Close();
        }
        catch (const KException&)
        {
        }
        KShowErrorDialog(e.GetMessage(), 24, control, KString());
    }
}

// ---------------------------------------------------------------- the caption button's tool

void KGenerateDocumentation(KControl* window)
{
    if (window == nullptr)
        return;
    // Stays 0 when there is no window system to ask, and the click then shows the ordinary help.
    uint32_t keys = 0;
    if (KWindows* windows = KGetWindows(); windows != nullptr && windows->GetWindowSystem() != nullptr)
        windows->GetWindowSystem()->GetModifierKeys(keys);
    constexpr uint32_t all = KModifierControl | KModifierAlt | KModifierShift;
    // The mask drops other modifiers, and the comparison requires the three together: Ctrl and
    // Shift without Alt still opens the help.
    if ((keys & all) != all)
    {
        window->ShowHelp(1, window);
        return;
    }
    KFileFilterList filters;
    filters.Add(new KFileFilter(KString("HTM files"), KString("htm")));
    // The dialog is given the address of the local filter list, so it is deleted within this
    // function, while the list still exists.
    auto* dialog = new KFileDialog("generatedocumentation", true, KContentDataRef::FromText("Generate documentation"),
                                   &filters, KString(), 0x76);
    try
    {
        dialog->SetPath(KDocumentationWriter::GetOutputFolder(), false);
        const int32_t result = dialog->ShowModal(KControl::KeepOwner);
        // The path is copied out before the dialog is deleted, because it is needed afterwards.
        // Deleting first also means that the dialog is gone while the page is written.
        const KString path = dialog->GetSelectedPath();
        delete dialog;
        dialog = nullptr;
        if (result == 1)
            KDocumentationWriter::WritePage(window, path);
    }
    catch (...)
    {
        // If WritePage throws, the pointer has already been set to null and this delete does
        // nothing; if the dialog calls throw, it frees the dialog. The exception goes on to the
        // caller in both cases.
        delete dialog;
        throw;
    }
}

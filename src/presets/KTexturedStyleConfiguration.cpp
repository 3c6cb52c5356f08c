/*
 * Shows a modal window for choosing a textured style and setting its two resize factors and its
 * colours. The constructor fills the list from the style's folder and takes the starting selection
 * and factors from the style. The list and both trackers then report to one handler, which saves
 * the style's settings, writes the window's values over them and loads the result back into the
 * style. The styleChosen flag, shared with the list, decides whether a style name goes along with
 * that load. The snapshot is the way back to the earlier settings.
 */
#include "presets/KTexturedStyleConfiguration.h"

#include "core/KException.h"
#include "core/KStringList.h"
#include "core/KStringUtils.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KStatic.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/controls/KTracker.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KTexturedStyle.h"

namespace
{

KString T(const char* text) { return KTranslate(KString::FromUTF8(text)); }

KContentDataRef Text(const KString& text) { return KContentDataRef(text, KContentData::DefaultTextFormat); }

// The titles of the style files in the folder, sorted; none when the folder is not there or
// cannot be listed.
KStringList FindStyleTitles(const KString& folder)
{
    KStringList titles;
    if (folder.IsEmpty() || !KFile::DirectoryExists(folder))
        return titles;
    KFileExtensionFilter filter;
    KStringList patterns;
    // The extension constant may hold several patterns parted by semicolons: "a;b" would give the
    // filter two.
    KString(KTexturedStyle::StyleFileExtension).Split(u';', patterns);
    patterns.Sort();
    filter.AddGroup(patterns);
    KStringList files;
    try
    {
        // Titles are added only after the whole listing succeeds, so a failure part way yields an
        // empty list, not a partial one.
        KFile::FindFilesRecursive(false, true, folder, KString(), false, files, &filter);
    }
    catch (const KException&)
    {
        // A folder that cannot be listed offers no style; the window still opens.
        return titles;
    }
    // The order comes from the file entries as found, since the sort runs before they are cut down
    // to titles.
    files.Sort();
    for (int32_t i = 0; i < files.Count(); ++i)
        titles.Add(KFile::GetFileTitle(files[i]));
    return titles;
}

}  // namespace

// The flag is kept as a pointer and read on later clicks, so it must outlive the list.
KTexturedStyleConfiguration::StylesList::StylesList(KControl* parent, const KString& id, const bool* chosenFlag)
    : KListBoxT<KStringListBoxItemList>(parent, id), chosen(chosenFlag)
{
}

void KTexturedStyleConfiguration::StylesList::OnItemClick(KSystemEvent& event, int32_t index)
{
    // Read before the base class handles the click, which may move the selection.
    const int32_t before = GetCurrentIndex();
    KListBoxT<KStringListBoxItemList>::OnItemClick(event, index);
    // Clicking the row that is already current changes no selection, yet it can be the user's
    // first real choice. The event is therefore posted here while the flag is still false; once
    // the handler has set it, further clicks on that row post nothing extra. The button release is
    // left out.
    if (event.kind != KSystemEvent::LeftButtonUp && IsValidIndex(index) && index == before && chosen != nullptr &&
        !*chosen)
        PostNotifyEvent(OnSelectionChange());
}

KTexturedStyleConfiguration::KTexturedStyleConfiguration(KControl* parent, KTexturedStyle* configured)
    : KBaseStyleConfiguration(parent, configured, true),
      textured(configured),
      resizeX(KValueVariable<double>(resizeXFactor), ResizeStep, ResizeMinimum, ResizeMaximum),
      resizeY(KValueVariable<double>(resizeYFactor), ResizeStep, ResizeMinimum, ResizeMaximum)
{
    resizeX.SetValue(1.0);
    resizeY.SetValue(1.0);
    auto* bottom = new KLayoutBottom(this);
    auto* content = new KLayoutVertical(this);
    // Without a style the folder stays empty, and the list then has no rows.
    if (textured != nullptr)
        stylesFolder = textured->GetStyleFolder();
    const KStringList titles = FindStyleTitles(stylesFolder);

    auto* warning = new KStaticMultiLine(this, KString::FromLiteral("warning"),
                                         T("When you select different style, size of most control will change. "
                                           "However some of the properties cannot be adjusted correctly, so the "
                                           "style will be fully updated after you restart the application."),
                                         KContentData::DefaultTextFormat);
    warning->SetLayoutRatio(100, 0);
    warning->SetPlasticFlag(true);
    content->AttachControl(warning);

    stylesList = new StylesList(this, KString::FromLiteral("styles"), &styleChosen);
    stylesList->SetCaption(T("Available styles"), KCaptionTypeNormal);
    stylesList->SetMinimalVisibleRows(StylesMinimalVisibleRows);
    stylesList->SetMinimalClientSize(StylesMinimalWidth, stylesList->GetMinimalClientHeight());
    const KString current = textured != nullptr ? textured->GetCurrentStyleName() : KString();
    int32_t currentIndex = -1;
    for (int32_t i = 0; i < titles.Count(); ++i)
    {
        stylesList->AddItem(new KStringListBoxItem(titles[i]));
        // The first match wins and case is ignored: with titles "Dark", "Steel" and a current name
        // "STEEL", currentIndex becomes 1. It stays -1 when nothing matches, and styleChosen then
        // stays false.
        if (currentIndex < 0 && !current.IsEmpty() && KStringUtils::CompareNoCase(titles[i], current) == 0)
            currentIndex = i;
    }
    if (currentIndex >= 0)
    {
        stylesList->SelectItem(currentIndex, false);
        styleChosen = true;
    }
    // Attached after the initial selection, so preparing the list does not reload the style.
    stylesList->OnSelectionChange().AddHandler(this, &KTexturedStyleConfiguration::OnSettingsChanged);
    content->AttachControl(stylesList);

    auto* size = new KPanel(this, KString::FromLiteral("size"), true);
    size->SetCaption(T("Size"), KCaptionTypeNormal);
    size->SetLayoutRatio(size->GetLayoutRatioX(), 0);
    if (textured != nullptr)
    {
        // Set before the trackers and their handlers exist, so taking over the style's factors
        // does not count as an edit.
        resizeX.SetValue(textured->GetResizeX());
        resizeY.SetValue(textured->GetResizeY());
    }
    resizeXTracker = new KTracker(size, KString::FromLiteral("resizex"), &resizeX, false, nullptr, false);
    size->AddLabel(Text(KString::FromLiteral("X")), resizeXTracker);
    resizeXTracker->OnNotify().AddHandler(this, &KTexturedStyleConfiguration::OnSettingsChanged);
    resizeYTracker = new KTracker(size, KString::FromLiteral("resizey"), &resizeY, false, nullptr, false);
    size->AddLabel(Text(KString::FromLiteral("Y")), resizeYTracker);
    resizeYTracker->OnNotify().AddHandler(this, &KTexturedStyleConfiguration::OnSettingsChanged);
    content->AttachControl(size);

    auto* colors = new KPanel(this, KString::FromLiteral("colors"), true);
    colors->SetCaption(T("Color settings"), KCaptionTypeNormal);
    colors->SetLayoutRatio(colors->GetLayoutRatioX(), 0);
    BuildColorControls(colors);
    content->AttachControl(colors);

    BuildCloseButtons(this, bottom);
}

// Members are destroyed before the base class, so children left to the base would outlive the
// values and the flag they point to.
KTexturedStyleConfiguration::~KTexturedStyleConfiguration()
{
    // The trackers show the two values and the list posts to this window: the controls go first.
    RemoveAllChildren(0);
}

// The window lives on the stack for the modal run; the result tells whether the style changed,
// whichever way the window was closed.
bool KTexturedStyleConfiguration::Run(KTexturedStyle& style, KControl* owner)
{
    KTexturedStyleConfiguration window(owner, &style);
    window.FitToContent();
    window.ShowModal(owner);
    return window.IsStyleChanged();
}

void KTexturedStyleConfiguration::OnSettingsChanged(KOnNotifyParams* params)
{
    if (textured == nullptr)
        return;
    // Only the list's own event counts as a choice; moving a tracker leaves the flag alone.
    if (params != nullptr && stylesList != nullptr && params->sender == stylesList)
        styleChosen = true;
    KXMLItem settings(KString::FromLiteral("StyleConfiguration"));
    // Starting from the style's saved settings keeps the attributes that are not overwritten
    // below.
    textured->SaveSettings(settings);
    const int32_t index = stylesList != nullptr ? stylesList->GetCurrentIndex() : -1;
    const bool chosen = styleChosen && stylesList != nullptr && stylesList->IsValidIndex(index);
    if (chosen)
        settings.SetAttribute(KString::FromLiteral("Style"), stylesList->GetItemText(index));
    settings.SetAttributeDouble(KString::FromLiteral("ResizeX"), resizeX.GetValue());
    settings.SetAttributeDouble(KString::FromLiteral("ResizeY"), resizeY.GetValue());
    // If no row was ever chosen and X moves to 1.5, no list name is written and the qualified call
    // runs only the base class's load, bypassing the textured override.
    if (chosen)
        textured->LoadSettings(settings);
    else
        textured->KBaseStyle::LoadSettings(settings);
    StyleApplied();
}

void KTexturedStyleConfiguration::RestoreSnapshot()
{
    if (textured == nullptr)
        return;
    KXMLItem settings;
    // Loading works on a copy, so the snapshot stays intact for the fallback below.
    settings.Assign(snapshot);
    // The built-in pack served when the window opened: no style file can bring it back.
    if (settings.GetAttributeOrDefault(KString::FromLiteral("Style"), KString()).IsEmpty())
    {
        textured->LoadBuiltInPack(settings);
        return;
    }
    try
    {
        textured->LoadSettings(settings);
    }
    catch (const KException&)
    {
        // The style's file went while the window was open: the colours and factors still go back
        // (on the pack the style has now), so Cancel never keeps the changes it was asked to undo.
        KXMLItem base;
        // Copied afresh, because the failed load has already been given the first copy.
        base.Assign(snapshot);
        textured->KBaseStyle::LoadSettings(base);
    }
}

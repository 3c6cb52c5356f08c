/*
 * Edits a live style's main colours through a modal window and lets the user take the edits back.
 * The constructor saves the style's settings in a snapshot, then builds buttons that point
 * straight into the style's colour slots. A colour change, a loaded preset, a loaded definition
 * file and Cancel each end in StyleApplied, which has the style read its definition again and then
 * repaints. Colours must therefore be in the definition table before that call. Cancel loads the
 * snapshot back first. StyleApplied does not test for a null style, so its callers here do.
 */
#include "presets/KBaseStyleConfiguration.h"

#include <algorithm>
#include <memory>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KNumeric.h"
#include "core/KStringUtils.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "graphics/KKeywordParsers.h"
#include "io/KResourcePack.h"
#include "io/KStdFileStream.h"
#include "presets/KTexturedStyleConfiguration.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KColorSelectButton.h"
#include "ui/controls/KControlNames.h"
#include "ui/lists/KFileDialog.h"
#include "ui/lists/KFileSelector.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/KWindows.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/style/KBaseStyle.h"
#include "ui/window/style/KStyleConfigurator.h"
#include "ui/window/style/KStyleSources.h"
#include "ui/window/style/KTexturedStyle.h"

namespace
{

constexpr int32_t DialogWindowKind = 1;

KString T(const char* text) { return KTranslate(KString::FromUTF8(text)); }

KContentDataRef Text(const KString& text) { return KContentDataRef(text, KContentData::DefaultTextFormat); }

// Forms the indexed names used for controls, preset attributes and definition attributes, with the
// index counted from 0: Numbered("value", 2) gives "value2". Loading a preset and drawing its
// picture must use the same prefix to find the same colours.
KString Numbered(const char* prefix, int32_t index)
{
    return KString::FromUTF8(prefix) + KStringUtils::IntToText(index);
}

// The four colour slots: the label of each, in slot order.
constexpr const char* SlotLabels[KBaseStyleConfiguration::ColorCount] = {
    "General control background", "Control title background", "Background of editors", "Highlight of selectors"};

}  // namespace

bool KPresetOwnerTraits<KBaseStyleConfiguration>::Load(KBaseStyleConfiguration& owner, KXMLItem& preset,
                                                       KObject* control)
{
    return owner.LoadPreset(preset, control);
}

bool KPresetOwnerTraits<KBaseStyleConfiguration>::Store(KBaseStyleConfiguration& owner, KXMLItem& preset, int32_t count,
                                                        KObject* control, bool keepName)
{
    return owner.StorePreset(preset, count, control, keepName);
}

// A control that is not a KControl becomes null in the cast, and the picture is then sized by the
// owner window's own style.
bool KPresetOwnerTraits<KBaseStyleConfiguration>::Name(KBaseStyleConfiguration& owner, const KXMLItem& preset,
                                                       KContentDataRef& content, KObject* control)
{
    // The picture only reads the preset's attributes.
    return owner.MakePresetThumbnail(const_cast<KXMLItem*>(&preset), content, dynamic_cast<KControl*>(control));
}

// The snapshot is taken before any control exists that could alter the style, so it holds the
// settings from before the first edit.
KBaseStyleConfiguration::KBaseStyleConfiguration(KControl* parent, KBaseStyle* configured, bool skipControls)
    : KWindow(parent, KString::FromLiteral(WindowId), T("Style configuration"), DialogWindowKind), style(configured)
{
    SetCaptionType(KCaptionTypeNormal);
    // Only the window's own place and size are remembered; the colours are the style's.
    SetAutoSaveStateFlag(true);
    SetSaveSubControlStateFlag(false);
    snapshot.SetName(KString::FromLiteral("StyleConfiguration"));
    if (style != nullptr)
        style->SaveSettings(snapshot);
    // A derived window that stops here has null entries in colorButtons and an unset preset
    // manager until it calls BuildColorControls itself.
    if (skipControls)
        return;

    BuildColorControls(this);
    auto* row = new KLayoutHorizontal(this);
    auto* load = new KButton(this, KString::FromLiteral("loaddef"), Text(KString::FromLiteral("Load definition")), this,
                             &KBaseStyleConfiguration::LoadDefinition);
    SetButtonHelp(load, "<name>Load definition button</name> loads style resource from a file.");
    row->AttachControl(load);
    auto* save = new KButton(this, KString::FromLiteral("savedef"), Text(KString::FromLiteral("Save definition")), this,
                             &KBaseStyleConfiguration::SaveDefinition);
    SetButtonHelp(save, "<name>Save definition button</name> saves current style resource into a file.");
    row->AttachControl(save);
    BuildCloseButtons(this, row);
}

// Members are destroyed only after this body, and the base class's part after them. Children left
// to the base class would still refer to the preset manager when it is already gone.
KBaseStyleConfiguration::~KBaseStyleConfiguration()
{
    // The buttons point at the style's colours and the preset bar at the manager: they go first.
    presets.changeEvent.CancelPending();
    RemoveAllChildren(0);
}

void KBaseStyleConfiguration::BuildColorControls(KControl* parent)
{
    // The manager gets its name, owner and change handler before the preset bar is made from it.
    presets.name = KString::FromLiteral(PresetManagerName);
    presets.owner = this;
    presets.changeEvent.AddHandler(this, &KBaseStyleConfiguration::OnPresetApplied);
    presets.CreatePresetBar(parent, true, false);

    new KLayoutGrid(parent, 4, 0);
    const KString help = T("<name>Color button</name> shows a color editor to configure particular color.");
    for (int32_t i = 0; i < ColorCount; ++i)
    {
        // The button edits the style's colour in place through the slot pointer, so OnColorChanged
        // has no colour to fetch from the button. Without a style the slot is null.
        auto* button = new KColorSelectButton(parent, Numbered("maincoloreditor", i), 0xFF000000u,
                                              style != nullptr ? style->MainColorSlot(i) : nullptr);
        colorButtons[i] = button;
        parent->AddLabel(Text(T(SlotLabels[i])), button);
        // The number shown is the slot index, so the captions run from "Main color 0" to "Main
        // color 3".
        button->SetCaption(KFormatterRef(T("Main color {0}")).ArgInt(i).GetText(), KCaptionTypeNormal);
        {
            // The help text is translated before the loop, so the exclusive tree lock is held for
            // the assignment alone.
            TreeLock tree(this, TreeLockExclusive);
            button->SetHelp(help);
        }
        button->SetMinimalClientSize(button->GetMinimalClientWidth(), ColorButtonMinimalHeight);
        button->SetSaveStateEnabledFlag(false);
        // The button notifies for every change in its selection window and once more at its end.
        button->OnNotify().AddHandler(this, &KBaseStyleConfiguration::OnColorChanged);
    }
}

void KBaseStyleConfiguration::BuildCloseButtons(KControl* parent, KLayout* row)
{
    auto* ok = new KButton(parent, KString::FromLiteral("ok"), KContentDataRef::FromIcon(KStdIconOk));
    ok->SetLayoutRatio(ok->GetLayoutRatioX(), 0);
    // OK needs no handler: the edits are already in the style, and the modal value 1 ends the run.
    ok->SetModalValue(1);
    SetButtonHelp(ok, "<name><img icon=ok> button</name> accepts the settings and closes the window.");
    row->AttachControl(ok);
    auto* cancel = new KButton(parent, KString::FromLiteral("cancel"), KContentDataRef::FromIcon(KStdIconCancel), this,
                               &KBaseStyleConfiguration::OnCancel);
    cancel->SetLayoutRatio(cancel->GetLayoutRatioX(), 0);
    SetButtonHelp(cancel, "<name><img icon=cancel> button</name> cancels any changes.");
    row->AttachControl(cancel);
}

void KBaseStyleConfiguration::SetButtonHelp(KControl* control, const char* help)
{
    const KString text = T(help);
    TreeLock tree(this, TreeLockExclusive);
    control->SetHelp(text);
}

KColorSelectButton* KBaseStyleConfiguration::GetColorButton(int32_t index) const
{
    return index >= 0 && index < ColorCount ? colorButtons[index] : nullptr;
}

bool KBaseStyleConfiguration::Run(KBaseStyle& style, KControl* owner)
{
    KBaseStyleConfiguration window(owner, &style, false);
    window.FitToContent();
    window.ShowModal(KeepOwner);
    // The flag is read while the window still exists. Any completed StyleApplied sets it, the one
    // run by Cancel included.
    return window.IsStyleChanged();
}

// ---------------------------------------------------------------- handlers

void KBaseStyleConfiguration::StyleApplied()
{
    // A style that has no window collection of its own uses the global one, for both the reading
    // and the repaint.
    KWindows* windows = style->GetWindows() != nullptr ? style->GetWindows() : KGetWindows();
    // The definition is read before the repaint so that the windows are drawn with the new values.
    // If reading throws, neither the flag nor the repaint is reached.
    style->ReadDefinition(windows);
    styleChanged = true;
    KRepaintControlsOfStyle(windows, style);
    Invalidate();
}

void KBaseStyleConfiguration::OnColorChanged(KOnNotifyParams*)
{
    if (style == nullptr)
        return;
    // The buttons and LoadPreset change only the style's colours in memory. Writing all four to
    // the table as "maincolor0" to "maincolor3" keeps the definition in step before StyleApplied
    // reads it again. The parameter is unused, so callers may pass null.
    KXMLItem& root = style->GetResources()->GetTable();
    for (int32_t i = 0; i < ColorCount; ++i)
        root.SetAttribute(Numbered("maincolor", i), KColorToHexText(style->GetMainColor(i)));
    StyleApplied();
}

// Only relays the event: LoadPreset has already applied the colours by itself.
void KBaseStyleConfiguration::OnPresetApplied(KOnNotifyParams*) { PostNotify(); }

void KBaseStyleConfiguration::RestoreSnapshot()
{
    // The style is given a copy, so the snapshot stays as it was taken whatever loading does to
    // the item. The style must not be null.
    KXMLItem settings;
    settings.Assign(snapshot);
    style->LoadSettings(settings);
}

void KBaseStyleConfiguration::OnCancel(KOnClickParams*)
{
    if (style != nullptr)
    {
        // RestoreSnapshot is virtual, so a derived window can restore more while the order here
        // stays: settings first, then apply, then close.
        RestoreSnapshot();
        StyleApplied();
    }
    Close(2);
}

void KBaseStyleConfiguration::MakeDefinitionFilters(KFileFilterList& filters)
{
    filters.Add(new KFileFilter(T("Style definition files"), KString(KTexturedStyle::StyleFileExtension)));
}

void KBaseStyleConfiguration::LoadDefinition(KOnClickParams*)
{
    if (style == nullptr)
        return;
    KString path;
    {
        // The dialog receives the filters by pointer, so they are declared first and destroyed
        // after it. The block ends both before the file is opened; only the path is kept.
        KFileFilterList filters;
        MakeDefinitionFilters(filters);
        KFileDialog dialog(KString::FromLiteral(DialogId), false, Text(T("Load style definition")), &filters, KString(),
                           KFileSelector::DefaultOptions);
        if (dialog.ShowModal(this) != 1)
            return;
        path = dialog.GetSelectedPath();
    }
    try
    {
        {
            // The inner block closes the file before the style is applied.
            KStdFileStream stream(path, KStdFileStream::ReadOnly);
            style->LoadResource(stream);
        }
        StyleApplied();
    }
    catch (const KException&)
    {
        KShowErrorDialog(Text(T("Error loading specified style definition.")), this, KString());
    }
}

void KBaseStyleConfiguration::SaveDefinition(KOnClickParams*)
{
    if (style == nullptr)
        return;
    KString path;
    {
        KFileFilterList filters;
        MakeDefinitionFilters(filters);
        KFileDialog dialog(KString::FromLiteral(DialogId), true, Text(T("Save style definition")), &filters, KString(),
                           KFileSelector::DefaultOptions);
        if (dialog.ShowModal(this) != 1)
            return;
        path = dialog.GetSelectedPath();
    }
    try
    {
        // A temporary file renamed over the old one: a failed save keeps the old definition.
        KSafeFileStream stream(path);
        // If writing throws, Commit is skipped. Commit is inside the try as well, so its own
        // failure reaches the same error dialog.
        style->SaveResource(stream);
        stream.Commit();
    }
    catch (const KException& e)
    {
        KString message = T("Error saving style definition.");
        message.Append(KString::FromLiteral(" "));
        message.Append(e.GetMessage());
        KShowErrorDialog(Text(message), this, KString());
    }
}

// ---------------------------------------------------------------- presets

bool KBaseStyleConfiguration::LoadPreset(KXMLItem& preset, KObject*)
{
    if (style == nullptr)
        return true;
    for (int32_t i = 0; i < ColorCount; ++i)
    {
        // The default is the colour in use, written as text so that both cases pass through the
        // same parser. A preset with only "value1" changes slot 1 and leaves slots 0, 2 and 3
        // alone.
        const KString text =
            preset.GetAttributeOrDefault(Numbered("value", i), KColorToHexText(style->GetMainColor(i)));
        style->SetMainColor(i, KColorFromHexText(text));
    }
    // The buttons already point at the changed slots and need only a repaint. Entries are null
    // when the colour controls were not built.
    for (KColorSelectButton* button : colorButtons)
        if (button != nullptr)
            button->Invalidate();
    // Called once after all four colours are set, so the definition is read again once per preset
    // and not once per colour.
    OnColorChanged(nullptr);
    return true;
}

bool KBaseStyleConfiguration::StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName)
{
    // The prompt comes first, so cancelling it returns before any colour is written to the preset.
    if (!KPromptNewPresetName(preset, count, control, keepName))
        return false;
    KColor colors[ColorCount] = {};
    for (int32_t i = 0; i < ColorCount; ++i)
        colors[i] = style != nullptr ? style->GetMainColor(i) : 0;
    return KColorToXmlValue(preset, colors);
}

bool KBaseStyleConfiguration::MakePresetThumbnail(KXMLItem* preset, KContentDataRef& content, KControl* window)
{
    if (preset == nullptr)
        return false;
    KControl* sizing = window != nullptr ? window : this;
    KStyle* sizingStyle = sizing->GetStyle();
    if (sizingStyle == nullptr)
        return false;
    const int32_t width = sizingStyle->ScaleX(ThumbnailWidth), height = sizingStyle->ScaleY(ThumbnailHeight);
    // At least one pixel per colour is needed, or some fields below would have no width.
    if (width < ColorCount || height <= 0)
        return false;
    auto bitmap = std::make_unique<KBitmap>(width, height);
    for (int32_t i = 0; i < ColorCount; ++i)
    {
        const KColor current = style != nullptr ? style->GetMainColor(i) : 0;
        const KColor color =
            KColorFromHexText(preset->GetAttributeOrDefault(Numbered("value", i), KColorToHexText(current)));
        // Both edges are computed from the full width, so the fields meet without gaps and
        // rounding never adds up. A width of 98 gives columns 0-23, 24-48, 49-72 and 73-97; the
        // right edge is inclusive, hence the minus one.
        bitmap->FillRectangleSolid(i * width / ColorCount, 0, (i + 1) * width / ColorCount - 1, height - 1, color);
    }
    KDrawerToKBitmap::UpdateBitmap(bitmap.get());
    KContentData& data = content.Edit();
    // The unique_ptr gives up the bitmap only after Edit has returned, so an exception before this
    // point still frees it. From SetAttached on the content owns the bitmap, and SetBitmap shows
    // that same object.
    KBitmap* picture = bitmap.release();
    data.SetAttached(picture, KContentData::AttachedOwned);
    data.SetBitmap(picture);
    return true;
}

// ---------------------------------------------------------------- installation

void KInstallStyleConfiguration()
{
    // The lambdas capture nothing, so the installed configurators keep no window or style alive
    // between calls. Each base style call builds a new window, with a new snapshot, in Run.
    KSetBaseStyleConfigurator(
        [](KBaseStyle& style, KControl* owner) { return KBaseStyleConfiguration::Run(style, owner); });
    KSetTexturedStyleConfigurator(
        [](KTexturedStyle& style, KControl* owner) { return KTexturedStyleConfiguration::Run(style, owner); });
}

// The active presets of the effect shell: the product's fixed list of complete settings read from
// "<product>presets.active", the simple page that picks one of them with the level meters beside
// it, and the page that holds the full editor.
#include <algorithm>
#include <memory>

#include "core/KException.h"
#include "core/KLock.h"
#include "io/KFile.h"
#include "io/KHexaStream.h"
#include "io/KMemoryStream.h"
#include "io/KModule.h"
#include "io/KStdFileStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KStoreContext.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "shell/KEffectMetersPanel.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KColorBox.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KScroller.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KStatic.h"
#include "ui/window/KWindows.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/layout/KLayoutSwitch.h"
#include "ui/window/markup/KMarkupEscape.h"
#include "ui/window/style/KStyle.h"
#include "ui/window/style/KStyleNames.h"

using Adapter = KAudioEffectPluginToAudioPluginAdapter;

namespace
{

constexpr const char* MetersHelp =
    "<name>Meters panel</name> contains a powerful metering system for up to 8 surround channels. The "
    "meter always shows actual channels being processed, thus in M/S mode, it shows mono and stereo "
    "channels. Each of the meters contains a box with maximum value. Click on the box to reset the "
    "value. <p><value>In</value> shows an input peak meter. <p><value>Out</value> shows an output peak "
    "meter. It is recommended to keep the output below 0dB.";

// The selector shows an entry's name on one line: a longer one is cut there (a name of a megabyte
// would hold up every paint of the editor).
constexpr int MaxShownNameLength = 64;
// The list shows at most this many characters of a name, the last of them an ellipsis, so that
// the simple page stays as narrow as the editor.
constexpr int MaxListedNameLength = 20;

KString ListedName(const KString& name)
{
    if (name.Length() <= MaxListedNameLength)
        return name;
    return name.Mid(0, MaxListedNameLength - 1) + KString::FromUTF8("\u2026");
}

KContentDataRef EditContent()
{
    return KContentDataRef::FromTextAndIcon(KTranslate(KString("Edit")), KStdIconProcess, KContentData::PictureLeft);
}

uint8_t* SwitchByte(bool& flag)
{
    static_assert(sizeof(bool) == sizeof(uint8_t), "the switch byte binds the flag");
    return reinterpret_cast<uint8_t*>(&flag);
}

// The settings element an entry's text holds: hexadecimal digits of XML, plain or compressed.
// Raises when the text is too long, not hexadecimal or no XML.
std::unique_ptr<KXMLItem> DecodeSettings(const KString& digits)
{
    if (digits.Length() > Adapter::MaxActivePresetSettingsDigits)
        KRaise(KString("The active preset is too large."), KException::StreamData);
    const std::string text = digits.ToUTF8();
    KMemoryStream encoded;
    encoded.Write(text.data(), static_cast<int32_t>(text.size()));
    encoded.Seek(0, KStream::FromStart);
    KHexaStream decoder(encoded);
    // Decoded whole first, so that a bad digit anywhere is found before anything is read.
    KMemoryStream decoded;
    char buffer[4096];
    for (;;)
    {
        const int32_t read = decoder.Read(buffer, sizeof buffer);
        if (read <= 0)
            break;
        decoded.Write(buffer, read);
    }
    decoded.Seek(0, KStream::FromStart);
    auto settings = std::make_unique<KXMLItem>();
    if (!settings->LoadFromStream(decoded, true))
        KRaise(KString("The XML does not contain any elements."), KException::StreamData);
    return settings;
}

// The list of entries: a vertical scroller that brings one entry into view at its next layout,
// since the page has its height only once the editor window is laid out at its size.
class SelectorScroller : public KScroller
{
public:
    explicit SelectorScroller(KControl* parent)
        : KScroller(parent, KString("SelectorScroller"), BarVertical, KControlTypeEmpty)
    {
    }

    // [user-interface] The entry of the selector (in the container) to show; -1 for none.
    void Reveal(KSelector* selector, int32_t index)
    {
        selector_ = selector;
        revealed_ = index;
        UpdateLayout();
    }

    // The widest entry beside the bar: the entries are never squeezed into two lines.
    void GetMinimalSize(int32_t& width, int32_t& height) override
    {
        KScroller::GetMinimalSize(width, height);
        KScrollBar* bar = GetVerticalScrollBar();
        KStyle* style = GetStyle();
        width += bar->GetMinimalWidth() + (style != nullptr ? style->GetMetric(MetricLayoutSpace) : 0);
    }

    void Layout() override
    {
        KScroller::Layout();
        if (revealed_ < 0 || selector_ == nullptr)
            return;
        const KRect item = selector_->GetItemRect(revealed_);
        const int64_t page = GetClientRect().Height();
        // Not laid out yet (the entries not at their height, or no room for one): the next layout
        // tries again.
        const int32_t tallest = selector_->GetMinimalHeight();
        if (item.IsEmpty() || tallest <= 0 || selector_->GetEffectiveHeight() < tallest || page < item.Height())
            return;
        revealed_ = -1;
        KScrollBar* bar = GetVerticalScrollBar();
        const int64_t top = int64_t(item.top) + selector_->GetPositionY();
        const int64_t bottom = int64_t(item.bottom) + selector_->GetPositionY();
        const int64_t position = bar->GetPosition();
        int64_t wanted = position;
        if (top < position)
            wanted = top;
        else if (bottom >= position + page)
            wanted = bottom - page + 1;
        if (wanted == position)
            return;
        bar->SetPosition(static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, INT32_MAX)), false);
        KScroller::Layout();
        Invalidate();
    }

private:
    KSelector* selector_ = nullptr;
    int32_t revealed_ = -1;
};

}  // namespace

KString Adapter::GetActivePresetsFilePath() const
{
    return KFile::JoinPath(KFile::GetSystemPath(KFile::UserData), productName + KString("presets.active"));
}

void Adapter::LoadActivePresetsFile(bool applyFirst)
{
    for (MultiParameterControls& controls : multiParameterControls)
    {
        controls.pageKnob = nullptr;
        controls.pageSwitch = nullptr;
    }
    if (applyFirst)
    {
        activePresetsEdit = false;
        appliedEditMode = false;
    }
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::LoadActivePresetsFile", [&] {
        const KString path = GetActivePresetsFilePath();
        const std::string file = path.ToUTF8();
        // The product ships the file or not: no file is no list.
        if (!KOS::FileExists(file))
            return;
        if (KOS::FileSize(file) > MaxActivePresetsFileBytes)
            KRaise(KString("The active presets file is too large."), KException::StreamData);
        KXMLItem root;
        {
            KStdFileStream stream(path, KStdFileStream::FlagRead);
            if (!root.LoadFromStream(stream))
                return;
        }
        const KString prefix = root.GetAttributeOrDefault(KString("NamePrefix"), KString());
        KXMLItem::Iterator presets(&root, KString("preset"));
        while (KXMLItem* preset = presets.Next())
        {
            if (static_cast<int32_t>(activePresets.size()) >= MaxActivePresets)
                break;
            KString name = prefix + preset->GetAttributeOrDefault(KString("Name"), KString());
            if (name.Length() > MaxShownNameLength)
                name = name.Mid(0, MaxShownNameLength);
            activePresets.push_back(ActivePreset{name, preset->GetText()});
        }
    });
    if (applyFirst)
    {
        currentActivePreset = 0;
        LoadActivePreset();
    }
}

void Adapter::LoadActivePreset()
{
    KGuarded("LoadActivePreset", [&] {
        const int32_t index = currentActivePreset;
        // A state may name an entry this list does not have: nothing is loaded then.
        if (index < 0 || index >= static_cast<int32_t>(activePresets.size()))
            return;
        std::unique_ptr<KXMLItem> settings = DecodeSettings(activePresets[index].settings);

        // A load that fails part-way puts the settings from before back.
        KXMLItem before(KString("settings"));
        {
            KXMLStorage storing(&before, 1);
            StoreSettings(storing);
        }
        try
        {
            KXMLStorage loading(settings.get(), 0);
            StoreSettings(loading);
        }
        catch (const KException&)
        {
            KXMLStorage restoring(&before, 0);
            KGuarded("LoadActivePreset", [&] { StoreSettings(restoring); });
            currentActivePreset = index;
            throw;
        }
        AssignMultiParameterControllers();
        currentActivePreset = index;
        activePresetSelection = index;
        activePresetsEdit = false;
        ApplyEditMode();
    });
}

void Adapter::ValidateActivePresetIndex()
{
    // Without a list the index means nothing here and is kept for the state it came from.
    const int32_t count = static_cast<int32_t>(activePresets.size());
    if (count > 0 && (currentActivePreset < 0 || currentActivePreset >= count))
        currentActivePreset = 0;
}

KControl* Adapter::CreateActivePresetsArea()
{
    KControl* window = editorContentRoot;
    if (window == nullptr || activePresets.empty())
        return nullptr;

    auto* pages = new KLayoutSwitch(window);
    auto* page = new KContainer(window, KString("ActivePresets"));
    auto* editorPage = new KContainer(window, KString("ActivePresetsEditor"));
    pages->AttachControl(page);
    pages->AttachControl(editorPage);
    activePresetsPage = page;
    activePresetsEditorPage = editorPage;

    auto* edit = new KCaptionButton(KString("EditButton"), EditContent(), true, SwitchByte(activePresetsEdit));
    edit->OnClick().AddHandler(this, &Adapter::OnEditCaptionButton);
    if (auto* module = dynamic_cast<KWindowsModule*>(KGetModule()))
    {
        const KString help = module->LoadDocumentation(KString("FActivePresets"));
        if (!help.IsEmpty())
            edit->SetHelp(help);
    }
    window->AddCaptionButton(edit);
    editCaptionButton = edit;

    // The left column: the edit switch and the list of entries.
    auto* column = new KLayoutLeft(page);
    auto* editButton = new KButton(page, KString("Edit"), EditContent(), this, &Adapter::OnEditButton);
    editButton->SetSwitchableFlag(true);
    editButton->BindSwitched(SwitchByte(activePresetsEdit), 0, false);
    // The switch keeps its height; the list below takes the rest of the column.
    editButton->SetLayoutRatio(editButton->GetLayoutRatioX(), 0);
    column->AttachControl(editButton);
    // The entries scroll under the edit switch: a long list neither makes the editor taller than
    // the host's window nor wider than the widest name.
    auto* scroller = new SelectorScroller(page);
    scroller->SetLayoutRatio(0, 100);
    auto* selector = new KSelector(scroller->GetContainer(), KString("Selector"));
    selector->SetVertical(true);
    for (const ActivePreset& preset : activePresets)
    {
        KContentDataRef content;
        // The name comes from a file: it shows as written, never as mark-up of its own.
        content.Edit().SetMarkupText(KString("<center>") + KMarkupEscaped(ListedName(preset.name)));
        selector->AddItem(content);
    }
    ValidateActivePresetIndex();
    activePresetSelection = currentActivePreset;
    selector->BindValue(&activePresetSelection);
    selector->OnNotify().AddHandler(this, &Adapter::OnActivePresetSelected);
    scroller->GetContainer()->SetClientControl(selector);
    column->AttachControl(scroller);
    activePresetsSelector = selector;
    activePresetsSelectorScroller = scroller;
    new KLayoutOccupyBorder(page, 10, 10, 10, 10);

    // The meters on the right; the panel binds itself to the meter group.
    auto* meters = new KEffectMetersPanel(page, *this);
    meters->SetHelp(KString(MetersHelp));
    meters->GetLayouts().Insert(0, new KLayoutOccupyBorder(nullptr, 0, 0, 0, 4));
    (new KLayoutRight(page))->AttachControl(meters);
    activePresetsMeters = meters;

    auto* imageBg = new KColorBox(page, KString("ImageBg"));
    auto* image = new KStatic(imageBg, KString("Image"), KContentDataRef::MakeEmpty(), true);
    imageBg->SetClientControl(image);
    (new KLayoutLeft(page))->AttachControl(imageBg);
    activePresetsImageBg = imageBg;
    activePresetsImage = image;

    auto* editors = new KContainer(page, KString("Editors"));
    page->SetClientControl(editors);
    activePresetsEditors = editors;

    ApplyEditMode();
    ShowActivePresetSelection();
    return editorPage;
}

void Adapter::ShowActivePresetSelection()
{
    auto* selector = dynamic_cast<KSelector*>(activePresetsSelector);
    if (selector == nullptr)
        return;
    ValidateActivePresetIndex();
    if (activePresetSelection != currentActivePreset)
    {
        activePresetSelection = currentActivePreset;
        selector->Actualise();
    }
    if (auto* scroller = dynamic_cast<SelectorScroller*>(activePresetsSelectorScroller))
        scroller->Reveal(selector, activePresetSelection);
}

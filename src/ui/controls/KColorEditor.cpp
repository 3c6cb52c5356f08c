/*
 * Edits one colour through several views at once: component trackers, hue, saturation and value
 * trackers, the colour field, the hex text, the swatches and the clipboard. A change ends in
 * ApplyColor, which writes the colour to its own or bound storage and then refreshes the views,
 * leaving out the field or the text when the change came from there. GetColor reads the colour
 * back from the component trackers, not from the storage. User actions that set a colour post a
 * notification once their tree lock block has ended; the loading methods here post none
 * themselves.
 */
#include "ui/controls/KColorEditor.h"

#include <atomic>

#include "core/KException.h"
#include "core/KNumeric.h"
#include "graphics/KColorRGB.h"
#include "graphics/KKeywordParsers.h"
#include "io/KClipboard.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "io/KXMLWellFormed.h"
#include "ui/controls/KClipboardManager.h"
#include "ui/controls/KColorEditorField.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KStatic.h"
#include "ui/controls/KTracker.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyle.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

KContentDataRef LabelContent(const char* text)
{
    return KContentDataRef(KTranslate(KString::FromLiteral(text)), KContentDataRef::ValueDisplayWord);
}

// A name's position is its index in components_ and trackers_, so the order has to match the
// constants Red, Green, Blue and Alpha with which GetColor and ApplyColor index.
constexpr const char* ComponentNames[KColorEditor::ComponentCount] = {"Red", "Green", "Blue", "Alpha"};
// The position doubles as the number of the fixed component that the mode box hands to the field.
constexpr const char* ModeNames[KColorEditor::ModelCount] = {"Hue", "Saturation", "Value"};

// Blue, green, red, alpha bytes from the low end.
constexpr KColor Swatches[KColorEditor::SwatchCount] = {
    0xFF808080u, 0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u, 0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu, 0xFFFFFFFFu,
    0xFF000000u, 0xFF800000u, 0xFF808000u, 0xFF008000u, 0xFF008080u, 0xFF000080u, 0xFF800080u, 0xFF404040u,
};

std::atomic<KColorEditor::PresetsInstaller> presetsInstaller{nullptr};

const KString& ColorKey()
{
    static const KString key = KString::FromLiteral("color");
    return key;
}

KValueInt* MakeValue()
{
    auto* value = new KValueInt(KValueVariable<int>::WithValue(255), 0, 255);
    value->defaultValue = 128;
    return value;
}

}  // namespace

// On failure number keeps the caller's value. A null control is a plain false, so the group's
// selection can be passed on without a test.
bool KControlTagNumber::Find(const KControl* control, int32_t tag, int32_t& number)
{
    if (control == nullptr)
        return false;
    const KControlTagNumber* entry = control->GetTags().FindAs<KControlTagNumber>(tag);
    if (entry == nullptr)
        return false;
    number = entry->number;
    return true;
}

KColorEditor::PresetsInstaller KColorEditor::SetPresetsInstaller(PresetsInstaller installer)
{
    // The constructor reads the installer, so an exchange affects editors made afterwards; the
    // answer lets a caller put the former one back.
    return presetsInstaller.exchange(installer);
}

KColor KColorEditor::GetSwatchColor(int32_t index) { return index >= 0 && index < SwatchCount ? Swatches[index] : 0u; }

KColorEditor::KColorEditor(KControl* parent, const KString& id, const KColorReference& colour)
    : KPanel(parent, id, true)
{
    SetTabStopFlag(false);
    SetSaveSubControlStateFlag(false);
    if (colour.pointer != nullptr)
        color_ = colour.pointer;
    else if (colour.hasValue)
        ownColor_ = colour.value;

    KCaptionButton* copy = KClipboardManagerDetail::MakeButton(this, "copy", KStdIconClipboardCopy);
    copy->OnClick().AddHandler(this, &KColorEditor::OnCopyClicked);
    KCaptionButton* paste = KClipboardManagerDetail::MakeButton(this, "paste", KStdIconClipboardPaste);
    paste->OnClick().AddHandler(this, &KColorEditor::OnPasteClicked);

    auto* swatchGrid = new KLayoutGrid(this, 8, 0);  // joins this control's layouts, which own it
    for (int32_t i = 0; i < SwatchCount; ++i)
    {
        swatches_[i] = new KColorButton(this, KString(), Swatches[i]);
        swatches_[i]->OnButtonClick().AddHandler(this, &KColorEditor::OnSwatchClicked);
        swatchGrid->AttachControl(swatches_[i]);
    }

    field_ = new KColorEditorField(this, KString::FromLiteral("field"));
    field_->OnNotify().AddHandler(this, &KColorEditor::OnFieldChanged);
    (new KLayoutLeft(this))->AttachControl(field_);

    auto* grid = new KLayoutGrid(this, 2, 0);
    const auto addTracker = [&](int32_t index, const char* name, KValueInt* value) {
        auto* tracker = new KTracker(this, KString::FromLiteral(name), value, true, nullptr, false);
        tracker->SetMinimalClientSize(64, tracker->GetMinimalClientHeight());
        tracker->SetUseParentHelpFlag(true);
        // Component trackers take the first ComponentCount slots and the model trackers follow,
        // Hue at 4, so the one loop in ApplyColor refreshes them all.
        trackers_[index] = tracker;
        return tracker;
    };
    for (int32_t i = 0; i < ComponentCount; ++i)
    {
        components_[i] = MakeValue();
        KTracker* tracker = addTracker(i, ComponentNames[i], components_[i]);
        auto* label = new KStatic(this, KString::FromLiteral(ComponentNames[i]) + KString::FromLiteral("label"),
                                  LabelContent(ComponentNames[i]), false);
        label->SetLayoutRatio(0, 0);
        grid->AttachControl(label);
        tracker->SetLayoutRatio(100, tracker->GetLayoutRatioY());
        tracker->SetBuddyControl(label);
        grid->AttachControl(tracker);
        tracker->OnNotify().AddHandler(this, &KColorEditor::OnComponentChanged);
    }
    for (int32_t i = 0; i < ModelCount; ++i)
    {
        const int32_t state = field_->GetFixedComponent() == i ? KCheckBoxStateOn : KCheckBoxStateOff;
        auto* box = new KCheckBox(this, KString::FromLiteral(ModeNames[i]) + KString::FromLiteral("label"),
                                  LabelContent(ModeNames[i]), state);
        // The tag carries the component number, by which OnFixedComponentChanged and LoadState get
        // from the selected box to the field's setting.
        box->GetTags().Attach(ComponentTag, new KControlTagNumber(i), true);
        modeGroup_.Add(box);
        box->OnNotify().AddHandler(this, &KColorEditor::OnFixedComponentChanged);
        modeBoxes_[i] = box;
        box->SetLayoutRatio(0, 0);
        grid->AttachControl(box);
        models_[i] = MakeValue();
        KTracker* tracker = addTracker(ComponentCount + i, ModeNames[i], models_[i]);
        tracker->SetLayoutRatio(100, tracker->GetLayoutRatioY());
        grid->AttachControl(tracker);
        tracker->OnNotify().AddHandler(this, &KColorEditor::OnModelChanged);
    }

    hex_ = new KEdit(this, KString::FromLiteral("hex"), KColorToHexText(GetColor()), false);
    AddLabel(LabelContent("Hex"), hex_);
    hex_->OnNotify().AddHandler(this, &KColorEditor::OnHexChanged);

    // The installer must run last: it gets the editor itself, and a colour set from there reaches
    // the trackers, the field and the hex edit, which ApplyColor uses without null tests.
    if (PresetsInstaller install = presetsInstaller.load())
        install(*this);
}

KColorEditor::~KColorEditor() = default;

void KColorEditor::GetMinimalSize(int32_t& width, int32_t& height)
{
    KControlServices& services = KGetControlServices();
    width = services.ScaleX(this, 32);
    height = services.ScaleY(this, 32);
}

KColor KColorEditor::GetColor() const
{
    TreeLock tree(this, TreeLockShared);
    // Each component is cut to one byte and shifted to its place: red 255, green 128, blue 0 and
    // alpha 255 give 0xFFFF8000. As the trackers are the source, a write to the bound variable
    // from elsewhere shows up only after the next ApplyColor.
    const auto byte = [&](int32_t component) { return uint32_t(components_[component]->GetValue()) & 0xFFu; };
    return byte(Blue) | (byte(Green) << 8) | (byte(Red) << 16) | (byte(Alpha) << 24);
}

void KColorEditor::Paint(KDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    TreeLock tree(this, TreeLockShared);
    KRect rect = GetControlRect();
    if (KStyle* style = GetStyle())
        style->AdjustPressedContent(this, rect);
    if (rect.right < rect.left || rect.bottom < rect.top)
        return;
    drawer->FillRectangle(rect, GetColor(), KColorOp::Alphablend);
}

void KColorEditor::SetColor(const KColorReference& colour, bool updateField) { ApplyColor(colour, updateField, true); }

void KColorEditor::ApplyColor(const KColorReference& colour, bool updateField, bool updateHex)
{
    TreeLock tree(this, TreeLockExclusive);
    KBindButtonState(color_, &ownColor_, colour.pointer, colour.value, colour.hasValue);
    // Read after the binding step, so c is right whether the reference bound a variable, wrote a
    // value or returned to the own storage. 0xFF336699 then splits into blue 153, green 102, red
    // 51 and alpha 255.
    const KColor c = *color_;
    components_[Blue]->SetValue(int(c & 0xFFu));
    components_[Green]->SetValue(int((c >> 8) & 0xFFu));
    components_[Red]->SetValue(int((c >> 16) & 0xFFu));
    components_[Alpha]->SetValue(int(c >> 24));
    uint8_t h = 0, s = 0, v = 0;
    KColorRGB::FromWord(c).ToHSV(h, s, v);
    models_[Value]->SetValue(v);
    // Black has no meaningful saturation or hue and grey no hue, so those trackers keep their last
    // values. Pulling Value down to 0 and up again thus starts from the hue that was set before.
    if (v != 0)
    {
        models_[Saturation]->SetValue(s);
        if (s != 0)
            models_[Hue]->SetValue(h);
    }
    for (KTracker* tracker : trackers_)
        tracker->Actualise();
    if (updateField)
        field_->SetHSV(uint8_t(models_[Hue]->GetValue()), uint8_t(models_[Saturation]->GetValue()),
                       uint8_t(models_[Value]->GetValue()));
    if (updateHex)
        hex_->SetText(KColorToHexText(c));
    Invalidate();
}

void KColorEditor::OnComponentChanged(KOnNotifyParams* /*params*/)
{
    {
        // The lock spans the read and the write, so a colour set by another thread cannot fall
        // between them. GetColor and ApplyColor take it again inside, so it must allow nesting.
        TreeLock tree(this, TreeLockExclusive);
        SetColor(GetColor(), true);
    }
    PostNotify();
}

void KColorEditor::OnModelChanged(KOnNotifyParams* /*params*/)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        const KColor rgb =
            KColorEditorField::ColorFromHSV(uint8_t(models_[Hue]->GetValue()), uint8_t(models_[Saturation]->GetValue()),
                                            uint8_t(models_[Value]->GetValue()));
        // The three model trackers know no alpha, so it is kept from the present colour: 0x80 in
        // the alpha tracker with a new rgb of 0x00FF00 gives 0x8000FF00.
        SetColor((rgb & 0x00FFFFFFu) | (GetColor() & 0xFF000000u), true);
    }
    PostNotify();
}

void KColorEditor::OnFieldChanged(KOnNotifyParams* /*params*/)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        // The models are set before the colour because ApplyColor skips hue and saturation for
        // black and hue for grey; without this the trackers would fall behind the field there.
        models_[Hue]->SetValue(field_->GetHue());
        models_[Saturation]->SetValue(field_->GetSaturation());
        models_[Value]->SetValue(field_->GetValue());
        SetColor((field_->GetColor() & 0x00FFFFFFu) | (GetColor() & 0xFF000000u), false);
    }
    PostNotify();
}

void KColorEditor::OnHexChanged(KOnNotifyParams* /*params*/)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        // The text being typed stays as it is: rewriting it would move the digits under the cursor.
        ApplyColor(KColorReference::Own(KColorFromHexText(hex_->GetText())), true, false);
    }
    PostNotify();
}

void KColorEditor::OnSwatchClicked(KOnClickParams* params)
{
    auto* swatch = params != nullptr ? dynamic_cast<KColorButton*>(params->sender) : nullptr;
    if (swatch == nullptr)
        return;
    {
        TreeLock tree(this, TreeLockExclusive);
        // The swatch's alpha comes along too, so a table entry such as 0xFF800000 also sets Alpha
        // to 255.
        SetColor(swatch->GetColor(), true);
    }
    PostNotify();
}

void KColorEditor::OnFixedComponentChanged(KOnNotifyParams* /*params*/)
{
    int32_t component = 0;
    {
        TreeLock tree(this, TreeLockExclusive);
        if (!KControlTagNumber::Find(modeGroup_.GetSelected(), ComponentTag, component))
            return;
    }
    // Called after the lock block; the colour stays the same, so no notification is posted.
    field_->SetFixedComponent(component);
}

void KColorEditor::LoadFromXml(KXMLItem* element)
{
    KPanel::LoadFromXml(element);
    // Without the attribute the colour stays; LoadValue below, in contrast, sets a colour in each
    // case.
    if (element == nullptr || element->FindAttribute(ColorKey()) < 0)
        return;
    SetColor(KColorFromHexText(element->GetAttributeOrDefault(ColorKey(), KString())), true);
}

bool KColorEditor::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock tree(this, TreeLockShared);
    KPanel::SaveState(element);
    element->SetAttribute(ColorKey(), KColorToHexText(GetColor()));
    return true;
}

void KColorEditor::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    KPanel::LoadState(element);
    if (!GetSaveSubControlStateFlag())
        return;
    SetColor(KColorFromHexText(element->GetAttributeOrDefault(ColorKey(), KColorToHexText(GetColor()))), true);
    int32_t component = 0;
    // Loading the panel may have switched the mode boxes, so the field takes its fixed component
    // from the selected one again.
    if (KControlTagNumber::Find(modeGroup_.GetSelected(), ComponentTag, component))
        field_->SetFixedComponent(component);
}

void KColorEditor::CopyToClipboard()
{
    try
    {
        const uint32_t format = KRegisterClipboardFormat(KString::FromLiteral(KClipboardColor));
        KXMLItem element(KString::FromLiteral("KColor"));
        element.SetText(KColorToHexText(GetColor()));
        KClipboardPutXML(format, element);
    }
    catch (const KException&)
    {
        // Nothing to report: the clipboard keeps what it held.
    }
}

void KColorEditor::PasteFromClipboard()
{
    KXMLItem element;
    try
    {
        const uint32_t format = KRegisterClipboardFormat(KString::FromLiteral(KClipboardColor));
        // Outside data: size-capped and checked whole before anything changes.
        KMemoryStream stream;
        KClipboardGetStream(format, stream);
        // The size is tested first, so the well-formedness check never walks data above the limit;
        // exactly MaxClipboardBytes still passes.
        if (stream.GetSize() > MaxClipboardBytes || !KIsWellFormedXml(stream.GetData(), size_t(stream.Size())))
            return;
        if (!element.Parse(stream))
            return;
    }
    catch (const KException&)
    {
        return;
    }
    {
        TreeLock tree(this, TreeLockExclusive);
        // The root's name is not looked at, only its text, trimmed because white space may
        // surround the digits.
        KString text = element.GetText();
        text.Trim();
        SetColor(KColorFromHexText(text), true);
    }
    PostNotify();
}

bool KColorEditor::LoadValue(KXMLItem* element)
{
    const KString text =
        element != nullptr ? element->GetAttributeOrDefault(KString::FromLiteral("value"), KString()) : KString();
    // A null element or a missing attribute gets here with an empty text, and the answer is true
    // all the same.
    SetColor(KColorFromHexText(text), true);
    return true;
}

void KColorEditor::StoreValue(KXMLItem* element) const
{
    if (element != nullptr)
        element->SetAttribute(KString::FromLiteral("value"), KColorToHexText(GetColor()));
}

void KColorEditor::OnCopyClicked(KOnItemParams<KCaptionButton*>* /*params*/) { CopyToClipboard(); }

void KColorEditor::OnPasteClicked(KOnItemParams<KCaptionButton*>* /*params*/) { PasteFromClipboard(); }

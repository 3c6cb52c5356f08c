#include "ui/controls/KColorEditor.h"

#include "core/KException.h"
#include "ui/controls/KColorEditorField.h"
#include "ui/controls/KTracker.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyle.h"

namespace
{

KContentDataRef LabelContent(const char* text)
{
    return KContentDataRef(KTranslate(KString::FromLiteral(text)), KContentDataRef::ValueDisplayWord);
}

constexpr const char* ComponentNames[KColorEditor::ComponentCount] = {"Red", "Green", "Blue", "Alpha"};
constexpr const char* ModeNames[3] = {"Hue", "Saturation", "Value"};
constexpr const char* ModeIds[3] = {"Huelabel", "Saturationlabel", "Valuelabel"};

}  // namespace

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

KColorEditor::KColorEditor(KControl* parent, const KString& id) : KPanel(parent, id, true)
{
    SetTabStopFlag(false);
    SetSaveSubControlStateFlag(false);

    field_ = new KColorEditorField(this, KString::FromLiteral("field"));
    (new KLayoutLeft(this))->AttachControl(field_);

    auto* grid = new KLayoutGrid(this, 2, 0);  // joins this control's layouts, which own it
    for (int32_t i = 0; i < ComponentCount; ++i)
    {
        auto* value = new KValueInt(KValueVariable<int>::WithValue(255), 0, 255);
        value->defaultValue = 128;
        components_[i] = value;
        trackers_[i] = new KTracker(this, KString::FromLiteral(ComponentNames[i]), value, true, nullptr, false);
        trackers_[i]->SetMinimalClientSize(64, trackers_[i]->GetMinimalClientHeight());
        trackers_[i]->SetUseParentHelpFlag(true);
        AddLabel(LabelContent(ComponentNames[i]), trackers_[i]);
    }
    for (int32_t i = 0; i < 3; ++i)
    {
        const int32_t state = field_->GetFixedComponent() == i ? KCheckBoxStateOn : KCheckBoxStateOff;
        auto* box = new KCheckBox(this, KString::FromLiteral(ModeIds[i]), LabelContent(ModeNames[i]), state);
        box->GetTags().Attach(ComponentTag, new KControlTagNumber(i), true);
        modeGroup_.Add(box);
        box->OnNotify().AddHandler(this, &KColorEditor::OnFixedComponentChanged);
        modeBoxes_[i] = box;
        grid->AttachControl(box);
        grid->AttachControl(new KSpacer(this, KString(), 0, 0));
    }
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

void KColorEditor::OnFixedComponentChanged(KOnNotifyParams* /*params*/)
{
    int32_t component = 0;
    {
        TreeLock tree(this, TreeLockExclusive);
        if (!KControlTagNumber::Find(modeGroup_.GetSelected(), ComponentTag, component))
            return;
    }
    field_->SetFixedComponent(component);
}

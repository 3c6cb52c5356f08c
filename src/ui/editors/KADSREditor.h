#pragma once
// KADSREditor: the control that shows an ADSR's curve (the envelope its values build) and tells
// its owner when the user changed a value. The model stays the owner's; the editor only reads it
// under the ADSR's lock and writes through SetADSRValue.
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/KControlInvalidator.h"
#include "core/KEvent.h"
#include "dsp/KADSR.h"
#include "graphics/KDrawer.h"
#include "ui/controls/KControl.h"

class KADSREditor : public KControl
{
public:
    // [user-interface] Shows adsr (not owned; may be null and set later).
    KADSREditor(KControl* parent, const KString& id, KADSR* adsr = nullptr);
    // [user-interface] Leaves the invalidator's registry before the control goes.
    ~KADSREditor() override;

    // [user-interface]
    void SetADSR(KADSR* model);
    KADSR* GetADSR() const { return adsr; }

    // [user-interface] Stores one of the ADSR's values (the model's units: seconds, levels 0..1,
    // shapes -1..1), rebuilds its envelope, repaints and fires OnChange. An index outside the
    // ten values or a value that is not finite changes nothing.
    void SetADSRValue(int32_t index, double value);

    // [any thread] The model changed elsewhere (a host): only asks for a repaint, which the
    // user-interface thread carries out.
    void Refresh();

    // [user-interface] The background, then the curve: one column per pixel, the curve's value at
    // t5 · column / (width - 1) on rows height - 1 (0) up to 0 (1), rounded half up, each column
    // joined to the previous one's row.
    void Paint(KDrawer* drawer) override;

    // [any thread] The repaint requests of Refresh.
    KControlInvalidator& GetInvalidator() { return *invalidator; }

    // [user-interface] How often the control painted, for its owners' checks.
    int32_t GetPaintCount() const { return paintCount.load(); }

    KColor backgroundColor = 0xFF101820;
    KColor curveColor = 0xFF60D0FF;
    // The user changed a value; the sender is the editor.
    KEvent<KOnNotifyParams> OnChange;

private:
    KADSR* adsr = nullptr;
    std::unique_ptr<KControlInvalidator> invalidator;
    std::atomic<int32_t> paintCount{0};
};

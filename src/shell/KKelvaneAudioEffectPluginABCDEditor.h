// KKelvaneAudioEffectPlugin::ABCDEditor: the A/B/C/D morph window. A square field whose corners
// are the settings slots A (top left), B (top right), C (bottom left) and D (bottom right); the
// handle's position mixes every host parameter bilinearly between the four slots (KSettingsMorph).
// The field is the window's client control, so the OK/Cancel row never covers the corners C and D.
// Everything runs on the user-interface thread; the morph itself takes the processing lock.
#pragma once

#include <cstdint>

#include "core/KGeometry.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KSettingsSlots.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KWindow.h"

class KButton;
class KDrawer;
class KSystemEvent;

class KKelvaneAudioEffectPlugin::ABCDEditor : public KWindow
{
public:
    static constexpr int32_t Width = 300;
    static constexpr int32_t Height = 300;
    // The field's inner area lies this far inside its client rectangle.
    static constexpr int32_t Inset = 8;
    // The handle's hit square and the corner squares.
    static constexpr int32_t HandleSize = 16;
    static constexpr int32_t CornerSize = 16;
    static constexpr int32_t HandleRadius = 8;
    static constexpr int32_t HandleDotRadius = 2;
    static constexpr int32_t CentreRadius = 3;
    // Standard cursor kinds: over the handle, and while it is dragged.
    static constexpr int32_t CursorOverHandle = 9;
    static constexpr int32_t CursorDragging = 13;

    // The field's geometry for a client rectangle (inclusive) and a position.
    struct Geometry
    {
        explicit Geometry(const KRect& client);
        // The handle's hit square: left client left + trunc((client width - 15) x), top likewise.
        KRect HandleRect(double x, double y) const;
        // The painted handle's centre: L + trunc((R - L + 1) x), T + trunc((B - T + 1) y).
        KPoint HandleCentre(double x, double y) const;
        // The position of a point, each coordinate clamped to 0..1.
        double XAt(int32_t px) const;
        double YAt(int32_t py) const;

        KRect client;
        int32_t left, top, right, bottom;  // the inner area L, T, R, B
    };

    // The colours the field paints with: the style colour's opacity scaled as the look asks.
    static KColor LineColor(KColor styleColor7);    // (opacity x 5 + 5) / 16
    static KColor HandleColor(KColor styleColor1);  // (opacity x 60 + 60) / 256

    // [user-interface] The window "ABCDEditor" ("ABCD morphing", 300 x 300, OK and Cancel) over
    // parent; the current slot and a backup take the live state and the corners are read from
    // the slots A to D (the live state is back afterwards). Raises what reading them raises.
    ABCDEditor(KControl* parent, KKelvaneAudioEffectPlugin* host);
    ~ABCDEditor() override;

    double GetX() const { return morph_.GetX(); }
    double GetY() const { return morph_.GetY(); }
    // [user-interface] Moves the handle (each coordinate clamped to 0..1), repaints and morphs.
    void MoveTo(double x, double y);
    // [user-interface] Any result but OK: the settings from before the window opened come back.
    void Restore() { morph_.Cancel(); }
    bool IsDragging() const { return dragging_; }
    const KSettingsMorph& GetMorph() const { return morph_; }
    KControl* GetField() const { return fieldControl_; }
    KButton* GetOkButton() const { return dialogButtons_.GetOkButton(); }
    KButton* GetCancelButton() const { return dialogButtons_.GetCancelButton(); }

private:
    class Field;
    friend class Field;

    // The field's operations (its own coordinates).
    void PaintField(KDrawer* drawer, const KRect& client);
    // Nonzero when the field took the event.
    int32_t FieldEvent(KSystemEvent& event, const KRect& client, int32_t px, int32_t py);
    int32_t FieldCursor(const KRect& client, int32_t px, int32_t py);

    KKelvaneAudioEffectPlugin* host_;
    KSettingsMorph morph_;
    bool dragging_ = false;
    // From the pointer to the handle's centre when the drag started.
    int32_t grabX_ = 0;
    int32_t grabY_ = 0;
    KDialogButtons dialogButtons_;
    Field* field_ = nullptr;
    KControl* fieldControl_ = nullptr;  // the same control
};

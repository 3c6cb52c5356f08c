#pragma once
// KVector2DEditor: edits a direction in the plane, a two-dimensional vector kept at length 1. It
// shows a circle with a line from its centre in the vector's direction; a left click or drag points
// the vector at the pointer. The vector is the editor's own or an outside one it edits in place;
// every change by the user posts the notify event.
#include <cstdint>

#include "ui/controls/KControl.h"

// "x,y", else "x;y", into two finite numbers; false (x and y untouched) when the text does not
// hold exactly two numbers that way.
bool KVectorFromText(const KString& text, double& x, double& y);

class KVector2DEditor : public KControl
{
public:
    // The option bit of the flag block: positive y points up on the screen (off: down).
    static constexpr int32_t FlagYUp = FlagDerivedFirst + 2;
    // Two components closer than this count as equal in SetPoint.
    static constexpr double SameComponent = 1e-50;

    // [user-interface] Its own vector, pointing right (1, 0) until one is given.
    KVector2DEditor(KControl* parent, const KString& id);
    // [user-interface] Its own vector, a copy of (x, y) scaled to length 1.
    KVector2DEditor(KControl* parent, const KString& id, double x, double y);
    // [user-interface] Edits the outside vector (two doubles, x then y) in place; it is scaled to
    // length 1 at once. The vector must outlive the editor or be unbound first.
    KVector2DEditor(KControl* parent, const KString& id, double* vector);
    ~KVector2DEditor() override;

    // Slot 1: the control's attributes, then "value" ("x,y" or "x;y") through SetPoint; a value
    // that is not two finite numbers leaves the vector as it is.
    void LoadFromXml(KXMLItem* element) override;
    // Slot 2: 64 x 64 scaled by the style.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Slot 13: [user-interface] the centre dot and the circle in the translucent style colour 1,
    // the line towards the vector in the style colour 1.
    void Paint(KDrawer* drawer) override;
    // Slot 15: the base help, then "Vector editor" and its usage line.
    void GetHelpText(KXMLItem* element) override;
    // Slot 16: true.
    bool HasHelp() override;
    // Slot 22: [user-interface] a left press or a pointer move repaints; while the left button is
    // held on the editor the vector follows the pointer. Both count as handled.
    int32_t OnEvent(KSystemEvent& event) override;
    // Slots 38 and 39: the control's state, then "x" and "y" (12 significant digits). Loading
    // reads "y" and "x", each defaulting to the current component written with 6 decimals; a
    // component that is not a finite number counts as absent.
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

    // [any thread] Binds the editor to the outside vector (nothing when already bound to it); the
    // vector is then scaled to length 1 and the editor repainted. Null goes back to the own vector.
    // Tree lock exclusive.
    void SetPoint(double* vector);
    // [any thread] Copies (x, y) into the current vector unless both components lie within 1e-50
    // of the current ones; a change is scaled to length 1 (zero stays zero) and repainted. A
    // non-finite component changes nothing. Tree lock exclusive.
    void SetPoint(double x, double y);
    // [user-interface] The vector from the centre of the client rectangle to the pointer (root-window
    // coordinates), scaled to length 1, becomes the current vector; repaints and posts the notify
    // event whether or not the vector changed. Tree lock exclusive.
    void SetFromPoint(int32_t x, int32_t y);

    // [any thread] The current vector. Tree lock shared.
    double GetX() const;
    double GetY() const;
    // Whether a vector was given (by a constructor, SetPoint or the pointer).
    bool IsSet() const { return set_; }
    // Whether the editor edits an outside vector.
    bool IsBound() const { return vector_ != own_; }

    bool IsYUp() const { return GetFlag(FlagYUp); }
    // [any thread] Repaints. Tree lock exclusive.
    void SetYUp(bool up);

    // Scales (x, y) to length 1 in place without overflow; a zero vector stays zero and a vector
    // with a non-finite component becomes zero.
    static void Normalize(double& x, double& y);

private:
    double own_[2] = {1.0, 0.0};
    double* vector_ = own_;
    bool set_ = false;
};

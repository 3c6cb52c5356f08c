#pragma once
// KBarGraph: a row of bars over values that belong to an owner (the harmonics of a signal
// generator, the steps of a step sequencer). N bars share the graph's unit width; each runs from
// the base value to its value, even bars a little more opaque than odd ones. A left press or drag
// sets the bar under the pointer to the pointer's value, a right press or drag resets it to the
// base value; every change posts the bar event with the graph and the bar index.
//
// The data bases say where the values live and how a value is stored; the graph never allocates
// them and never reads or writes beyond the owner's array, whatever the owner's count says.
#include <cstdint>
#include <type_traits>

#include "core/KEvent.h"
#include "ui/controls/KCaptionButton.h"  // KOnItemParams
#include "ui/editors/KGraph.h"

// The record of bar and step events: item is the bar index, source the graph, sender the editor.
using KOnBarParams = KOnItemParams<int>;
using KBarEvent = KEvent<KOnBarParams, KHandlerNoAdditionals>;

// Values in the owner's array of at most N elements, with the owner's bar count.
template <class V, int N>
class KBarGraphArrayWithCountBase
{
public:
    static constexpr int32_t Capacity = N;

    KBarGraphArrayWithCountBase() = default;
    KBarGraphArrayWithCountBase(V* valueArray, int32_t* countField) : values(valueArray), count(countField) {}

    // The owner's count held to 0..N; 0 without values or count.
    int32_t GetBarCount() const
    {
        if (values == nullptr || count == nullptr || *count <= 0)
            return 0;
        return *count < N ? *count : N;
    }
    // 0 <= index < GetBarCount().
    double GetBarValue(int32_t index) const { return double(values[index]); }
    // [user-interface] 0 <= index < GetBarCount().
    void StoreBarValue(int32_t index, double value) { values[index] = V(value); }

    V* values = nullptr;       // the owner's array, N elements
    int32_t* count = nullptr;  // the owner's bar count
    double minimum = 0.0;
    double maximum = 1.0;
    double baseValue = 0.0;
};

// The steps of a step sequencer: 32 values, the owner's step count, and the kind byte of every
// step in the sequencer model, which an edit stamps with the kind chosen in the owning editor.
class KStepSequencerGraphBase
{
public:
    static constexpr int32_t Capacity = 32;
    using StepKinds = uint8_t[Capacity];

    KStepSequencerGraphBase() = default;
    KStepSequencerGraphBase(float* valueArray, int32_t* countField) : values(valueArray), count(countField) {}

    // The owner's count held to 0..32; 0 without values or count.
    int32_t GetBarCount() const
    {
        if (values == nullptr || count == nullptr || *count <= 0)
            return 0;
        return *count < Capacity ? *count : Capacity;
    }
    double GetBarValue(int32_t index) const { return double(values[index]); }
    // [user-interface] Stamps the step's kind (when a model is bound and a kind is chosen), posts
    // the owning editor's step event with the graph and the index, then stores the value. An index
    // outside 0..31 changes nothing.
    void SetStep(int32_t index, double value);
    // [user-interface] The bar graph's edits go through SetStep.
    void StoreBarValue(int32_t index, double value) { SetStep(index, value); }

    float* values = nullptr;         // the owner's 32 step values
    int32_t* count = nullptr;        // the owner's step count
    StepKinds* stepKinds = nullptr;  // the sequencer model's kind bytes; none: no stamping
    KBarEvent* stepEvent = nullptr;  // the owning editor's step event; none: not posted
    int32_t stampKind = -1;          // the kind an edit gives its step; negative: none
    double minimum = 0.0;
    double maximum = 1.0;
    double baseValue = 0.0;
    KGraph* graph = nullptr;  // the bar graph this base belongs to (the step event's source)
};

template <class T>
class KBarGraph : public KGraph, public T
{
public:
    KBarGraph() { Bind(); }
    KBarGraph(decltype(T::values) valueArray, int32_t* countField) : T(valueArray, countField) { Bind(); }
    ~KBarGraph() override;

    // [user-interface] The bars clipped to the plot: fill at alpha ((a + 1) x 100) >> 8 for even
    // bars, ((a + 1) x 80) >> 8 for odd ones, outlined in the draw colour with FlagTakesEvents.
    void Paint(KGraphEditor* editor, KDrawer* drawer) override;
    // [user-interface] Presses (left sets, right resets) and drags with a button held; 1 when used.
    int32_t OnEvent(KGraphEditor* editor, KSystemEvent& event) override;

    // [any thread] Posted (never fired) after a bar changed.
    KBarEvent& OnBar() { return barEvent; }

    KBarEvent barEvent;

private:
    void Bind()
    {
        if constexpr (std::is_base_of_v<KStepSequencerGraphBase, T>)
            this->graph = this;
    }
};

extern template class KBarGraph<KBarGraphArrayWithCountBase<float, 256>>;
extern template class KBarGraph<KStepSequencerGraphBase>;

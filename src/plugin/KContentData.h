// KContentDataRef: a shared description of what a control shows. The values
// make them only from a text and a display word (always 24) and hand them to
// their caller; the controls read them. Copies share one description.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KString.h"

struct KContentData
{
    KString text;
    int32_t displayWord = 0;
};

class KContentDataRef
{
public:
    // The display word that every content made by a value carries.
    static constexpr int32_t ValueDisplayWord = 24;

    KContentDataRef() = default;
    KContentDataRef(const KString& text, int32_t displayWord)
        : data_(std::make_shared<const KContentData>(KContentData{text, displayWord}))
    {
    }

    bool IsNull() const { return !data_; }
    // The empty text and 0 for a null handle.
    KString GetText() const { return data_ ? data_->text : KString(); }
    int32_t GetDisplayWord() const { return data_ ? data_->displayWord : 0; }
    const KContentData* Get() const { return data_.get(); }
    long UseCount() const { return data_.use_count(); }

private:
    std::shared_ptr<const KContentData> data_;
};

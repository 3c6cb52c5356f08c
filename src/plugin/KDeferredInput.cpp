/*
 * Keeps one entry per parameter identifier in a vector of bounded size; a repeat overwrites its
 * entry in place, so the position of the first arrival stands.
 */
#include "plugin/KDeferredInput.h"

#include <algorithm>

KDeferredChanges::KDeferredChanges() { changes_.reserve(ChangeCapacity); }

void KDeferredChanges::KeepChange(uint32_t id, double value)
{
    for (Change& c : changes_)
        if (c.id == id)
        {
            c.value = value;
            return;
        }
    // A full list still takes new values for identifiers already in it.
    if (static_cast<int32_t>(changes_.size()) < ChangeCapacity)
        changes_.push_back(Change{id, value});
}

void KDeferredChanges::ForgetChange(uint32_t id)
{
    // The order of the others stays as it came.
    changes_.erase(std::remove_if(changes_.begin(), changes_.end(), [id](const Change& c) { return c.id == id; }),
                   changes_.end());
}

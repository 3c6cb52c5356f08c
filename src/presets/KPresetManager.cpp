#include "presets/KPresetManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/KStringUtils.h"
#include "io/KFile.h"
#include "io/KMemoryStream.h"
#include "io/KStdFileStream.h"
#include "platform/os/KOSFiles.h"
#include "presets/KPresetNameSet.h"

namespace
{

const KString kPreset("preset");
const KString kDirectory("Directory");
const KString kName("name");
const KString kFolderName("Name");
const KString kCompressed("compressed");
const KString kExchangeIndex("ExchangeIndex");
const KString kEncoding("utf-8");

bool IsNamed(const KXMLItem& item, const KString& name)
{
    return KStringUtils::CompareNoCase(item.GetName(), name) == 0;
}

KString Decimal(int32_t value) { return KString::Printf("%d", value); }

// Reads a whole document: a file that ends before its root closes is refused, so a truncated
// presets file is never taken for a shorter one (and then saved over the full one).
void ReadWholeFile(const KString& path, KXMLItem& tree)
{
    // A presets file is read whole into memory: one far beyond any real collection is refused.
    constexpr int64_t MaxFileSize = int64_t(256) << 20;
    if (KOS::FileSize(path.ToUTF8()) > MaxFileSize)
        KRaise(KString("The presets file is too large."), KException::StreamData);
    KStdFileStream file(path, KStdFileStream::FlagRead);
    if (!tree.Parse(file, true))
        KRaise(KString("The XML does not contain any elements."), KException::StreamData);
}

bool DefaultNamePrompt(KXMLItem& preset, int32_t count, KObject*)
{
    preset.SetAttribute(kName, KString("Preset ") + Decimal(count + 1));
    return true;
}

KPresetNamePrompt& InstalledPrompt()
{
    static KPresetNamePrompt prompt = &DefaultNamePrompt;
    return prompt;
}

}  // namespace

KPresetLayoutTarget::~KPresetLayoutTarget() = default;

KPresetNamePrompt KSetPresetNamePrompt(KPresetNamePrompt prompt)
{
    return std::exchange(InstalledPrompt(), prompt != nullptr ? prompt : &DefaultNamePrompt);
}

bool KPromptNewPresetName(KXMLItem& preset, int32_t count, KObject* control, bool keepName)
{
    if (keepName)
        return true;
    return InstalledPrompt()(preset, count, control);
}

// ---------------------------------------------------------------- the manager

KPresetManagerBase::~KPresetManagerBase()
{
    if (ownsWindow && presetWindow != nullptr)
    {
        delete presetWindow;
        presetWindow = nullptr;
    }
}

// ---------------------------------------------------------------- the owner's operations

bool KPresetManagerBase::GetOwnerPresetName(const KXMLItem& preset, KContentDataRef& content, KObject*)
{
    return FillStandardPresetName(preset, content);
}

bool KPresetManagerBase::StoreOwnerPreset(KXMLItem& preset, int32_t rowCount, KObject* control, bool replace)
{
    return StoreFrom(owner, preset, rowCount, control, replace);
}

bool KPresetManagerBase::LoadInto(void*, KXMLItem&, KObject*) { return false; }

bool KPresetManagerBase::StoreFrom(void*, KXMLItem&, int32_t, KObject*, bool) { return false; }

KObject* KPresetManagerBase::SenderOf(void*) const { return nullptr; }

bool KPresetManagerBase::FillStandardPresetName(const KXMLItem& preset, KContentDataRef& content)
{
    KString text;
    if (!GetPresetName(preset, text))
        return false;
    content = KContentDataRef(text, KContentDataRef::ValueDisplayWord);
    return true;
}

bool KPresetManagerBase::IsAcceptableName(const KString& name)
{
    const std::string text = name.ToUTF8();
    if (text.find("..") != std::string::npos)
        return false;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

KString KPresetManagerBase::RefusedNameMessage()
{
    return KString("A name may not contain \"..\", \"/\", \"\\\" or control characters.");
}

bool KPresetManagerBase::PresetsFileExists(const KString& path) { return KOS::FileExists(path.ToUTF8()); }

// ---------------------------------------------------------------- applying and storing

bool KPresetManagerBase::ApplyPreset(const KXMLItem& preset, KObject* control)
{
    if (owner == nullptr)
        return false;
    // The owner reads a plain copy: the payload of a compressed preset, else the element itself,
    // so the caller's tree stays as it was.
    KXMLItem plain;
    if (IsCompressed(preset))
        ExpandPreset(preset, plain);
    else
        plain.Assign(preset);
    void* target = owner;
    if (!LoadInto(target, plain, control))
        return false;
    NotifyApplied(SenderOf(target));
    return true;
}

bool KPresetManagerBase::StepPreset(KObject* control, int32_t step)
{
    KXMLItem tree;
    KList<KXMLItem*> list;
    if (!TryCollect(tree, list))
        return false;
    const int64_t count = list.Count();
    int64_t i = static_cast<int64_t>(step) + currentPresetIndex;
    if (i < 0)
        i += 100 * count;
    if (i < 0)
        i = 0;
    i %= count;
    // Whether the owner took it or not, the step has happened.
    ApplyPreset(*list[static_cast<int32_t>(i)], control);
    currentPresetIndex = static_cast<int32_t>(i);
    return true;
}

bool KPresetManagerBase::ApplyRandomPreset(KObject* control)
{
    KXMLItem tree;
    KList<KXMLItem*> list;
    if (!TryCollect(tree, list))
        return false;
    const uint32_t index = (KSharedRandom::Advance() >> 16) % static_cast<uint32_t>(list.Count());
    ApplyPreset(*list[static_cast<int32_t>(index)], control);
    currentPresetIndex = static_cast<int32_t>(index);
    return true;
}

int32_t KPresetManagerBase::CountPresets()
{
    KXMLItem tree;
    KList<KXMLItem*> list;
    return TryCollect(tree, list) ? list.Count() : 0;
}

bool KPresetManagerBase::ApplyPresetByIndex(KObject* control, int32_t index)
{
    KXMLItem tree;
    KList<KXMLItem*> list;
    if (!TryCollect(tree, list) || index < 0 || index >= list.Count())
        return false;
    ApplyPreset(*list[index], control);
    currentPresetIndex = index;
    return true;
}

bool KPresetManagerBase::StoreCurrentPreset(KObject* control)
{
    KXMLItem tree;
    KList<KXMLItem*> list;
    if (owner == nullptr || !TryCollect(tree, list))
        return false;
    if (currentPresetIndex < 0 || currentPresetIndex >= list.Count())
        return false;
    KXMLItem& preset = *list[currentPresetIndex];
    preset.RemoveAllSubItems();
    preset.SetText(KString());
    preset.RemoveAttribute(kCompressed);
    // An owner with nothing to store leaves the file as it was, not an emptied preset.
    if (!StoreFrom(owner, preset, list.Count(), control, true))
        return false;
    SavePresetsFile(tree, true);
    return true;
}

bool KPresetManagerBase::AddNewPreset()
{
    if (owner == nullptr)
        return false;
    KXMLItem tree(GetRootName());
    LoadPresetsFile(tree);
    KXMLItem* preset = tree.AddSubItem(kPreset);
    if (!StoreFrom(owner, *preset, 0, nullptr, false))
        return false;
    SavePresetsFile(tree, true);
    return true;
}

int32_t KPresetManagerBase::RandomizeFor(void* target)
{
    if (target == nullptr)
        return 0;
    KXMLItem tree;
    try
    {
        if (!LoadPresetsFile(tree))
            return 0;
    }
    catch (const KException&)
    {
        return 0;
    }
    KXMLItem* single = tree.FindSubItemByAttribute(kDirectory, kFolderName, KString("Randomizer"));
    KXMLItem* multi = nullptr;
    if (single == nullptr || KSharedRandom::DrawBit() == 1)
        multi = tree.FindSubItemByAttribute(kDirectory, kFolderName, KString("Randomizer Multi"));
    const bool multiMode = multi != nullptr;
    const KXMLItem& source = multiMode ? *multi : (single != nullptr ? *single : tree);

    KList<KXMLItem*> candidates;
    CollectPresets(source, candidates);
    const int32_t count = candidates.Count();
    if (count <= 1)
        return 0;
    int32_t mixed = 0;
    if (multiMode)
        mixed = std::min(count / 2, 8);
    else
        mixed = std::clamp(static_cast<int32_t>(std::pow(static_cast<double>(count), 0.3333)), 1, 5);

    auto draw = [&]() -> KXMLItem* {
        const uint32_t index = (KSharedRandom::Advance() >> 16) % static_cast<uint32_t>(candidates.Count());
        return candidates.Take(static_cast<int32_t>(index));
    };
    KXMLItem base;
    ExpandPreset(*draw(), base);
    for (int32_t n = 0; n < mixed; ++n)
    {
        KXMLItem other;
        ExpandPreset(*draw(), other);
        base.RandomCrossover(other, true);
    }
    base.ObtainSubItem(KString("ActivePreset"))->SetAttribute(KString("Edit"), KString("1"));
    if (!LoadInto(target, base, nullptr))
        return 0;
    NotifyApplied(SenderOf(target));
    return multiMode ? count * count : count;
}

void KPresetManagerBase::NotifyApplied(KObject* sender)
{
    KOnNotifyParams record;
    record.sender = sender;
    changeEvent.Post(record);
    if (layoutControl != nullptr)
        layoutControl->UpdateLayout();
}

KString KPresetManagerBase::GetPresetsFileName() const { return name + "presets.xml"; }

KString KPresetManagerBase::GetRootName() const { return name + "presets"; }

KString KPresetManagerBase::GetPresetsFilePath()
{
    const KString folder = KFile::GetSystemPath(KFile::UserData);
    const KString fileName = GetPresetsFileName();
    const KString path = KFile::JoinPath(folder, fileName);
    const KString legacy = KFile::JoinPath(KExtractFilePath(folder), fileName);
    if (!KOS::FileExists(legacy.ToUTF8()))
        return path;
    try
    {
        if (KOS::FileExists(path.ToUTF8()))
        {
            MergePresetFiles(path, legacy, 0);
        }
        else
        {
            // No presets file yet: the old presets become it, or they would stay out of sight.
            KXMLItem source;
            ReadWholeFile(legacy, source);
            KXMLItem tree(GetRootName());
            if (MergePresets(tree, source, 0) > 0)
            {
                KFile::CreatePath(folder);
                tree.SaveToFile(path, false, kEncoding);
            }
        }
        KFile::DeleteFile(legacy);
    }
    catch (const KException& failure)
    {
        // Both files stay as they were; the user's presets are not lost, only not merged yet.
        KReportSystemException(KString("SYSTEM EXCEPTION! Merge ") + legacy + ": " + failure.GetMessage());
    }
    catch (...)
    {
        KReportSystemException(KString("SYSTEM EXCEPTION! Merge ") + legacy);
    }
    return path;
}

bool KPresetManagerBase::LoadPresetsFile(KXMLItem& tree)
{
    const KString path = GetPresetsFilePath();
    if (!KOS::FileExists(path.ToUTF8()))
        return false;
    KXMLItem read;
    ReadWholeFile(path, read);
    tree.Assign(read);
    return true;
}

void KPresetManagerBase::SavePresetsFile(KXMLItem& tree, bool compress)
{
    if (compress)
        CompressPresets(tree);
    const KString path = GetPresetsFilePath();
    KFile::CreatePath(KExtractFilePath(path));
    tree.SaveToFile(path, false, kEncoding);
}

int32_t KPresetManagerBase::MergeBuiltInPresets(const KXMLItem& builtIn)
{
    const KString path = GetPresetsFilePath();
    if (KOS::FileExists(path.ToUTF8()))
        return 0;
    KXMLItem tree(GetRootName());
    const int32_t added = MergePresets(tree, builtIn, 0);
    if (added > 0)
        SavePresetsFile(tree, false);
    return added;
}

bool KPresetManagerBase::TryCollect(KXMLItem& tree, KList<KXMLItem*>& list)
{
    try
    {
        if (!LoadPresetsFile(tree))
            return false;
    }
    catch (const KException&)
    {
        return false;
    }
    CollectPresets(tree, list);
    return !list.IsEmpty();
}

// ---------------------------------------------------------------- tree routines

void KPresetManagerBase::CollectPresets(const KXMLItem& element, KList<KXMLItem*>& list)
{
    // Depth first without recursion: a folder's sub-folders are taken before its next sibling.
    KList<const KXMLItem*> pending;
    pending.Add(&element);
    while (!pending.IsEmpty())
    {
        const KXMLItem* folder = pending.Take(pending.Count() - 1);
        const int32_t count = folder->GetSubItemCount();
        for (int32_t i = 0; i < count; ++i)
            if (IsNamed(*folder->GetSubItemAt(i), kPreset))
                list.Add(folder->GetSubItemAt(i));
        for (int32_t i = count - 1; i >= 0; --i)
            if (IsNamed(*folder->GetSubItemAt(i), kDirectory))
                pending.Add(folder->GetSubItemAt(i));
    }
}

bool KPresetManagerBase::IsCompressed(const KXMLItem& preset) { return preset.FindAttribute(kCompressed) >= 0; }

int32_t KPresetManagerBase::CompressPresets(KXMLItem& root)
{
    int32_t compressed = 0;
    KList<KXMLItem*> pending;
    pending.Add(&root);
    while (!pending.IsEmpty())
    {
        KXMLItem* parent = pending.Take(pending.Count() - 1);
        const int32_t count = parent->GetSubItemCount();
        for (int32_t i = count - 1; i >= 0; --i)
        {
            KXMLItem& child = *parent->GetSubItemAt(i);
            if (!IsNamed(child, kPreset))
            {
                pending.Add(&child);
                continue;
            }
            // An unnamed preset (the colour editor adds such) stays plain; the others go on.
            const int found = child.FindAttribute(kName);
            if (found < 0 || IsCompressed(child))
                continue;
            const KString presetName = child.GetAttributeAt(found).value;
            KMemoryStream payload;
            child.SaveCompressed(payload, kEncoding);
            child.RemoveAllAttributes();
            child.SetText(KString());
            child.RemoveAllSubItems();
            child.SetAttribute(kName, presetName);
            child.SetAttribute(kCompressed, KString("1"));
            child.WriteBinaryFromStream(payload, false);
            ++compressed;
        }
    }
    return compressed;
}

void KPresetManagerBase::ExpandPreset(const KXMLItem& preset, KXMLItem& output)
{
    if (!IsCompressed(preset))
    {
        output.Assign(preset);
        return;
    }
    KMemoryStream payload;
    preset.ReadBinary(payload, false);
    KXMLItem plain;
    // The whole payload must be one element: a cut one is damaged, not a smaller preset.
    if (!plain.LoadFromStream(payload, true))
        KRaise(KString("Value doesn't have correct format."), KException::StreamData);
    output.Assign(plain);
}

int32_t KPresetManagerBase::MergePresetFiles(const KString& targetPath, const KString& sourcePath,
                                             int32_t exchangeIndex)
{
    KXMLItem target;
    KXMLItem source;
    ReadWholeFile(targetPath, target);
    ReadWholeFile(sourcePath, source);
    const int32_t added = MergePresets(target, source, exchangeIndex);
    if (added > 0)
        target.SaveToFile(targetPath, false, kEncoding);
    return added;
}

int32_t KPresetManagerBase::MergePresets(KXMLItem& target, const KXMLItem& source, int32_t exchangeIndex)
{
    const KString indexText = Decimal(exchangeIndex);
    int32_t added = 0;

    KPresetNameSet names;
    {
        KXMLItem::Iterator presets(&target, kPreset);
        while (KXMLItem* preset = presets.Next())
            names.Add(preset->GetRequiredAttribute(kName));
    }
    {
        KXMLItem::Iterator presets(&source, kPreset);
        while (KXMLItem* preset = presets.Next())
        {
            // Names are not added while merging: two new presets of one name both come over.
            if (names.Contains(preset->GetRequiredAttribute(kName)))
                continue;
            KXMLItem* copy = target.AddSubItem(kPreset);
            copy->Assign(*preset);
            copy->SetAttribute(kExchangeIndex, indexText);
            ++added;
        }
    }

    KPresetNameMap folders;
    {
        KXMLItem::Iterator directories(&target, kDirectory);
        while (KXMLItem* directory = directories.Next())
            folders.Add(directory->GetRequiredAttribute(kFolderName), directory);
    }
    KXMLItem::Iterator directories(&source, kDirectory);
    while (KXMLItem* directory = directories.Next())
    {
        if (KXMLItem* existing = folders.Find(directory->GetRequiredAttribute(kFolderName)))
        {
            added += MergePresets(*existing, *directory, exchangeIndex);
            continue;
        }
        KXMLItem* copy = target.AddSubItem(kDirectory);
        copy->Assign(*directory);
        added += MarkExchangePresets(*copy, true, indexText);
    }
    return added;
}

int32_t KPresetManagerBase::MarkExchangePresets(KXMLItem& element, bool force, const KString& text)
{
    int32_t marked = 0;
    KList<KXMLItem*> pending;
    pending.Add(&element);
    while (!pending.IsEmpty())
    {
        KXMLItem* folder = pending.Take(pending.Count() - 1);
        KXMLItem::Iterator presets(folder, kPreset);
        while (KXMLItem* preset = presets.Next())
        {
            if (!force && preset->FindAttribute(kExchangeIndex) >= 0)
                continue;
            preset->SetAttribute(kExchangeIndex, text);
            ++marked;
        }
        KXMLItem::Iterator directories(folder, kDirectory);
        while (KXMLItem* directory = directories.Next())
            pending.Add(directory);
    }
    return marked;
}

void KPresetManagerBase::LoadDirectoryTree(KPresetFolderNode& node, KXMLItem& element)
{
    struct Step
    {
        KPresetFolderNode* node;
        KXMLItem* element;
    };
    KList<Step> pending;
    pending.Add(Step{&node, &element});
    while (!pending.IsEmpty())
    {
        const Step step = pending.Take(pending.Count() - 1);
        step.node->element = step.element;
        KXMLItem::Iterator directories(step.element, kDirectory);
        while (KXMLItem* directory = directories.Next())
        {
            auto child = std::make_unique<KPresetFolderNode>();
            child->parent = step.node;
            child->level = step.node->level + 1;
            child->name = directory->GetRequiredAttribute(kFolderName);
            KPresetFolderNode* added = child.get();
            step.node->children.Add(child.release());
            pending.Add(Step{added, directory});
        }
    }
}

bool KPresetManagerBase::GetPresetName(const KXMLItem& preset, KString& content)
{
    const int found = preset.FindAttribute(kName);
    if (found < 0)
        return false;
    KString text = preset.GetAttributeAt(found).value;
    if (text.IsEmpty())
    {
        content = KString("Unnamed preset");
        return true;
    }
    // A name from a downloaded or edited file may hold line breaks and other control characters.
    text.BlanksToSpaces();
    content = text;
    return true;
}

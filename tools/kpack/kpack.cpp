// kpack: builds the library's embedded resource block at build time.
//
//   kpack --output <source.cpp> [--binary <file.krf>] (--pack <name>=<folder> | --file <name>=<path>) ...
//         [--pack-file <file.krf>=<folder>] ...
//
// A file becomes the resource <name> of the outer pack, deflated when that is smaller
// (the built-in presets are one XML document). Every folder becomes one resource pack: each file below it (dot-files left
// out) is a resource named by its path below the folder without extension
// ("icons/logo.tga" -> "icons/logo"), stored deflated when that is smaller,
// in byte order of the paths so the output is reproducible. The packs are then
// stored uncompressed as the resources <name> of one outer pack, which the
// module loads from memory. The outer pack is written as a C++ source that
// defines KEmbeddedResourceData and KEmbeddedResourceSize.
// --pack-file writes a folder's pack on its own as a file (a style file for the style folders),
// byte for byte what --pack embeds of the same folder.
//
// A folder may hold the dot-file ".table.xml": its root element becomes the root of the pack's
// table (name, attributes and children; a style's definition lives there), and the "resource"
// elements of its "resources" child give further attributes to the entries of the resources with
// their "id" (e.g. a cursor's "hotx", "hoty" and "minalpha"). An entry for a resource that the folder
// does not hold is an error, as are the reserved entry attributes ("id", "compressed", "offset",
// "size", "filename").
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/KException.h"
#include "core/KStringList.h"
#include "core/KStringUtils.h"
#include "io/KFile.h"
#include "io/KMemoryStream.h"
#include "io/KResourcePackWriter.h"
#include "io/KStdFileStream.h"
#include "io/KZLibStream.h"

namespace
{
KString K(const std::string& text) { return KString::FromUTF8(text); }

int Usage()
{
    std::fprintf(stderr, "usage: kpack --output <source.cpp> [--binary <file.krf>] (--pack <name>=<folder> | --file "
                         "<name>=<path>) ... [--pack-file <file.krf>=<folder>] ...\n");
    return 2;
}

int32_t DeflatedSize(const KMemoryStream& content)
{
    KMemoryStream target;
    KZLibStream deflater(&target, true, 100);
    if (content.Size() > 0)
        deflater.Write(content.GetData(), content.Size());
    deflater.Finish();
    deflater.End();
    return target.Size();
}

constexpr const char* TableFileName = ".table.xml";

bool IsEntryAttribute(const KString& name)
{
    for (const char* reserved : {"id", "compressed", "offset", "size", "filename"})
        if (KStringUtils::CompareNoCase(name, KString(reserved)) == 0)
            return true;
    return false;
}

// Takes the table root of the folder's ".table.xml" into the writer's table; the returned
// element holds the template's "resources" child (or nothing) for ApplyEntryAttributes.
std::unique_ptr<KXMLItem> TakeTableTemplate(const KString& root, const std::string& folder, KResourcePackWriter& writer)
{
    const KString path = KFile::JoinPath(root, KString(TableFileName));
    if (!std::ifstream(path.ToUTF8()))
        return nullptr;
    auto table = std::make_unique<KXMLItem>();
    {
        KStdFileStream file(path, KStdFileStream::FlagRead);
        if (!table->Parse(file, true))
            KRaise(K("Cannot read the table of " + folder));
    }
    KXMLItem& target = writer.GetTable();
    target.SetName(table->GetName());
    for (int i = 0; i < table->GetAttributeCount(); ++i)
        target.SetAttribute(table->GetAttributeAt(i).name, table->GetAttributeAt(i).value);
    for (int32_t i = 0; i < table->GetSubItemCount(); ++i)
    {
        const KXMLItem* child = table->GetSubItemAt(i);
        if (child->GetName() == KString("resources"))
            continue;
        target.AddSubItem(child->GetName())->Assign(*child);
    }
    return table;
}

void ApplyEntryAttributes(const KXMLItem* table, const std::string& folder, KResourcePackWriter& writer)
{
    const KXMLItem* entries = table ? table->FindSubItem("resources") : nullptr;
    if (entries == nullptr)
        return;
    for (int32_t e = 0; e < entries->GetSubItemCount(); ++e)
    {
        const KXMLItem* entry = entries->GetSubItemAt(e);
        const KString id = entry->GetAttributeOrDefault("id", KString());
        KXMLItem* item = writer.GetResourceList().FindSubItemByAttribute("resource", "id", id);
        if (item == nullptr)
            KRaise(K("The table of " + folder + " names a resource that is not there: \"" + id.ToUTF8() + "\""));
        for (int i = 0; i < entry->GetAttributeCount(); ++i)
        {
            const KAttribute& attribute = entry->GetAttributeAt(i);
            if (KStringUtils::CompareNoCase(attribute.name, KString("id")) == 0)
                continue;
            if (IsEntryAttribute(attribute.name))
                KRaise(
                    K("The table of " + folder + " sets the reserved attribute \"" + attribute.name.ToUTF8() + "\""));
            item->SetAttribute(attribute.name, attribute.value);
        }
    }
}

KByteBufferRef PackFolder(const std::string& folder)
{
    const KString root = KFile::NormalizePath(K(folder));
    if (!KFile::DirectoryExists(root))
        KRaise(K("Resource folder not found: " + folder));
    KResourcePackWriter writer;
    const std::unique_ptr<KXMLItem> table = TakeTableTemplate(root, folder, writer);
    KStringList found;
    KFile::FindFilesRecursive(false, true, root, KString(), true, found);
    std::vector<std::string> files;
    for (const KString& path : found)
        files.push_back(path.ToUTF8());
    std::sort(files.begin(), files.end());

    for (const std::string& relative : files)
    {
        const std::string fileName =
            relative.substr(relative.rfind('/') == std::string::npos ? 0 : relative.rfind('/') + 1);
        if (fileName.empty() || fileName[0] == '.')
            continue;
        KMemoryStream content;
        {
            KStdFileStream file(KFile::JoinPath(root, K(relative)), KStdFileStream::FlagRead);
            file.CopyTo(content);
        }
        const bool compress = DeflatedSize(content) < content.Size();
        const KString id = KFile::RemoveExtension(K(relative));
        // Readers find the first entry of a name: a second one would never be seen.
        if (writer.GetResourceList().FindSubItemByAttribute("resource", "id", id) != nullptr)
            KRaise(K("Two resources named \"" + id.ToUTF8() + "\" in " + folder));
        KXMLItem* item = writer.Add(id, content.GetData(), content.Size(), compress);
        item->SetAttribute("filename", K(relative));
    }
    ApplyEntryAttributes(table.get(), folder, writer);
    return writer.SaveToBuffer();
}

std::string CppSource(const KByteBufferRef& block)
{
    std::ostringstream out;
    out << "// Generated at build time by tools/kpack from resources/: do not edit.\n"
           "#include <cstdint>\n\n"
           "extern \"C\" __attribute__((visibility(\"hidden\"))) alignas(16) const unsigned char "
           "KEmbeddedResourceData[] = {";
    static const char digits[] = "0123456789abcdef";
    const uint8_t* bytes = block.Data();
    for (int32_t i = 0; i < block.Size(); ++i)
    {
        out << (i % 16 == 0 ? "\n    " : " ") << "0x" << digits[bytes[i] >> 4] << digits[bytes[i] & 15] << ',';
    }
    out << "\n};\n\n"
           "extern \"C\" __attribute__((visibility(\"hidden\"))) const int32_t KEmbeddedResourceSize = "
        << block.Size() << ";\n";
    return out.str();
}

// Writes the file only when its content changes, so an unchanged pack does not rebuild its users.
bool WriteIfChanged(const std::string& path, const std::string& content)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in)
        {
            const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == content)
                return true;
        }
    }
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.good())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}
}  // namespace

int main(int argc, char** argv)
{
    std::string output;
    std::string binary;
    std::vector<std::pair<std::string, std::string>> packs;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<std::string, std::string>> packFiles;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (arg == "--output")
            output = value;
        else if (arg == "--binary")
            binary = value;
        else if (arg == "--pack")
        {
            const size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0)
                return Usage();
            packs.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        }
        else if (arg == "--pack-file")
        {
            const size_t eq = value.rfind('=');
            if (eq == std::string::npos || eq == 0)
                return Usage();
            packFiles.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        }
        else if (arg == "--file")
        {
            const size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0)
                return Usage();
            files.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        }
        else
            return Usage();
    }
    if (output.empty() || (packs.empty() && files.empty()))
        return Usage();

    try
    {
        KResourcePackWriter outer;
        for (const auto& [name, folder] : packs)
        {
            const KByteBufferRef pack = PackFolder(folder);
            // Stored plain: the module reads each inner pack in place.
            outer.Add(K(name), pack.Data(), pack.Size(), false);
        }
        for (const auto& [name, path] : files)
        {
            std::ifstream in(path, std::ios::binary);
            if (!in)
                KRaise(K("Resource file not found: " + path));
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            KMemoryStream content;
            if (!bytes.empty())
                content.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
            const bool deflate = DeflatedSize(content) < content.Size();
            outer.Add(K(name), bytes.data(), static_cast<int32_t>(bytes.size()), deflate);
        }
        for (const auto& [path, folder] : packFiles)
        {
            const KByteBufferRef pack = PackFolder(folder);
            if (!WriteIfChanged(path, std::string(reinterpret_cast<const char*>(pack.Data()), size_t(pack.Size()))))
            {
                std::fprintf(stderr, "kpack: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        const KByteBufferRef block = outer.SaveToBuffer();
        if (!WriteIfChanged(output, CppSource(block)))
        {
            std::fprintf(stderr, "kpack: cannot write %s\n", output.c_str());
            return 1;
        }
        if (!binary.empty() && !WriteIfChanged(binary, std::string(reinterpret_cast<const char*>(block.Data()),
                                                                   static_cast<size_t>(block.Size()))))
        {
            std::fprintf(stderr, "kpack: cannot write %s\n", binary.c_str());
            return 1;
        }
    }
    catch (const KException& e)
    {
        std::fprintf(stderr, "kpack: %s\n", e.GetMessage().ToUTF8().c_str());
        return 1;
    }
    return 0;
}

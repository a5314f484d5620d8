// Fuzz target of the XML reader and the COLLADA importer (libFuzzer). Every input is parsed as
// XML (the records must stay consistent) and imported into a document; nothing may crash, hang
// or throw. A smaller placement limit keeps each run's memory bounded however nodes nest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/document/document.h"
#include "core/document/material.h"
#include "exchange/dae_import.h"
#include "exchange/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelkor;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    XmlDocument xml;
    xml.parse(text);
    for (const XmlNode& n : xml.nodes) {
        if (n.first_attribute > n.end_attribute || n.end_attribute > xml.attributes.size()) {
            __builtin_trap();
        }
        if (n.first_child >= static_cast<std::int64_t>(xml.nodes.size()) ||
            n.next_sibling >= static_cast<std::int64_t>(xml.nodes.size())) {
            __builtin_trap();
        }
    }
    Document document;
    MaterialLibrary materials;
    DaeImportReport report;
    const bool ok = import_dae_text(text, "/nonexistent-zelkor-fuzz", document, materials,
                                    &report, 20000);
    if (ok != report.error.empty()) __builtin_trap();
    return 0;
}

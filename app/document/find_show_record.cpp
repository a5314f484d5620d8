/*
 * Keeps one record and a counter from 1; forgetting raises the counter and resets the record to
 * generation 0, below any live generation.
 */
#include "app/document/find_show_record.h"

namespace zelkor {

namespace {
std::uint64_t g_document_generation = 1;
}  // namespace

FindShowHideRecord& find_show_hide_record() {
    static FindShowHideRecord record;
    return record;
}

void forget_find_show_record() {
    ++g_document_generation;
    find_show_hide_record() = FindShowHideRecord{};
}

std::uint64_t find_show_document_generation() { return g_document_generation; }

}  // namespace zelkor

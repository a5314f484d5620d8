// JSON writer and parser throughput on a catalog-shaped document (an array of
// objects with names, numbers, flags and small arrays), compact and indented.
#include <benchmark/benchmark.h>

#include <string>

#include "core/foundation/json.h"

namespace {

using namespace zelkor;

// Each field is derived from its index alone, so the same entry count gives the same document on
// every run and in both benchmarks.
JsonValue make_catalog(int entries) {
    std::vector<JsonValue> items;
    items.reserve(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        JsonMembers m;
        // The embedded quotes make the writer escape and the parser unescape, and the two bytes of
        // é add non-ASCII text. The space after \xa9 ends the hex escape; a hex digit there would
        // be read into it.
        m["name"] = json_string("Entry \"" + std::to_string(i) + "\" \xc3\xa9 with a longer label");
        m["category"] = json_string("Category " + std::to_string(i % 17));
        m["width"] = json_number(0.1 * i + 0.05);
        m["count"] = json_number(i);
        m["visible"] = json_bool(i % 3 != 0);
        // Entry 100 gives 100, 188 (700 % 256), 20 (1300 % 256) and 1/103; the + 3 keeps the
        // divisor above zero at entry 0.
        m["colour"] = json_array({json_number(i % 256), json_number((i * 7) % 256),
                                  json_number((i * 13) % 256), json_number(1.0 / (i + 3))});
        m["note"] = JsonValue{};
        items.push_back(json_object(std::move(m)));
    }
    return json_object({{"entries", json_array(std::move(items))}, {"version", json_number(3)}});
}

void BM_JsonWrite(benchmark::State& state) {
    const JsonValue doc = make_catalog(static_cast<int>(state.range(0)));
    const int indent = static_cast<int>(state.range(1));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = json_to_string(doc, indent);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    // The size of the last text stands for every pass, since neither the document nor the indent
    // changes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_JsonWrite)->Args({10000, 0})->Args({10000, 2})->Unit(benchmark::kMillisecond);

void BM_JsonParse(benchmark::State& state) {
    // Built ahead of the loop, so no writing is timed.
    const std::string text = json_to_string(make_catalog(static_cast<int>(state.range(0))),
                                            static_cast<int>(state.range(1)));
    for (auto _ : state) {
        JsonValue v;
        std::string error;
        bool ok = json_parse(text, v, &error);
        if (!ok) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParse)->Args({10000, 0})->Args({10000, 2})->Unit(benchmark::kMillisecond);

}  // namespace

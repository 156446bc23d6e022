// The search and the index scan over bytes in memory: no disk, no page cache, only the code.
#include "generator.h"

#include "file/item_index.h"
#include "common/string_search.h"
#include "file/search.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace itemed;

std::vector<std::uint8_t> Файл(bool сНабивкой, int вещей) {
    std::vector<std::uint8_t> б;
    bench::Создать({сНабивкой, 521, вещей},
                   [&](std::span<const std::uint8_t> к) { б.insert(б.end(), к.begin(), к.end()); });
    return б;
}

const std::vector<std::uint8_t>& Сжатый() {
    static const auto б = Файл(false, 32247);
    return б;
}

const std::vector<std::uint8_t>& СНабивкой() {
    static const auto б = Файл(true, 4000);
    return б;
}

void Объем(benchmark::State& state, std::size_t байт) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(байт));
}

void Индекс(benchmark::State& state, const std::vector<std::uint8_t>& байты) {
    БайтыВПамяти память(байты);
    std::size_t вещей = 0;
    for (auto _ : state) {
        const auto итог = Индексировать(память);
        вещей = итог.Записи.size();
        benchmark::DoNotOptimize(вещей);
    }
    state.counters["items"] = static_cast<double>(вещей);
    Объем(state, байты.size());
}

void BM_IndexCompact(benchmark::State& state) { Индекс(state, Сжатый()); }
void BM_IndexPadded(benchmark::State& state) { Индекс(state, СНабивкой()); }

// One search over the whole file for a marker that is not there, with the buffer size as argument.
void BM_FindAbsent(benchmark::State& state) {
    БайтыВПамяти память(СНабивкой());
    for (auto _ : state) {
        test::ПоискСтроки просмотр(память, static_cast<std::size_t>(state.range(0)));
        benchmark::DoNotOptimize(просмотр.НайтиСтроку(1, "__G99999"));
    }
    Объем(state, СНабивкой().size());
}

BENCHMARK(BM_IndexCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexPadded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAbsent)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

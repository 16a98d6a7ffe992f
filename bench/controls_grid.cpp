// The tree grid of the configuration pages with 5000 lines, as many as the provider presents:
// filling it, sorting it by a column as a page does on a column click, and repainting it,
// offscreen. Goal in Release: fill and sort together under 200 ms; a repaint draws only the
// rows in view (counter rows_drawn against visible_rows).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "controls/grid_window.h"
#include "controls/super_grid.h"
#include "testing/ui/ui_testing.h"

namespace {

constexpr int kRows = 5000;

struct Grid {
  Grid() {
    zudazad::testing::EnsureOffscreenApplication();
    window = std::make_unique<CSuperGridWnd>(&grid);
    window->SetImages({}, 16, 16);
    grid.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    grid.InsertColumn(1, "Number", LVCFMT_RIGHT, 90);
    grid.InsertColumn(2, "Address", LVCFMT_LEFT, 110);
    grid.InsertColumn(3, "ACD", LVCFMT_CENTER, 50);
    window->resize(600, 400);
    window->show();
    zudazad::testing::DeliverPostedEvents();
  }
  void Fill() {
    for (int i = 0; i < kRows; ++i) {
      auto* info = new CItemInfo(nullptr);
      info->SetLabelText("Station " + std::to_string(i));
      // Numbers in an order unrelated to the labels, so that the sort moves rows.
      info->AppendSubItemText(std::to_string((i * 7919) % 100000));
      info->AppendSubItemText("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
      info->AppendSubItemText("");
      info->SetColumnControlType(CItemInfo::checkbox3, 2);
      info->SetColumnCheck(3, i % 3);
      grid.AddRootRow(info);
    }
  }
  void SortByNumber() {
    grid.SortItems([](CSuperGridCtrl::CTreeItem* a, CSuperGridCtrl::CTreeItem* b) {
      return std::stoi(a->m_lpNodeInfo->GetSubItemText(0)) - std::stoi(b->m_lpNodeInfo->GetSubItemText(0));
    });
  }
  CSuperGridCtrl grid;
  std::unique_ptr<CSuperGridWnd> window;
};

void BM_FillAndSort5000(benchmark::State& state) {
  for (auto _ : state) {
    Grid g;
    g.Fill();
    g.SortByNumber();
    benchmark::DoNotOptimize(g.grid.GetItemCount());
    state.PauseTiming();
    g.grid.RemoveAllRows();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FillAndSort5000)->Unit(benchmark::kMillisecond);

void BM_SortBy5000(benchmark::State& state) {
  Grid g;
  g.Fill();
  for (auto _ : state) g.SortByNumber();
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SortBy5000)->Unit(benchmark::kMillisecond);

void BM_Repaint5000(benchmark::State& state) {
  Grid g;
  g.Fill();
  g.SortByNumber();
  for (auto _ : state) g.window->Client()->repaint();
  state.counters["rows_drawn"] = g.window->RowsDrawn();
  state.counters["visible_rows"] = g.grid.VisibleRowCount();
}
BENCHMARK(BM_Repaint5000)->Unit(benchmark::kMillisecond);

}  // namespace

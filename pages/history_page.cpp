/*
 * Shows the signal history of a chosen span as a plot, a line of figures and a caption. Sheet
 * messages arrive at HistoryPageProc, which finds the page through the controller and hands them
 * to HandleMessage. Activation, a span button and a history change all end in Refresh, which
 * copies the reports of the current span and rewrites the three controls together. The stored
 * window handle gates this: WM_INITDIALOG sets it, WM_DESTROY clears it, and Refresh returns at
 * once without it.
 */
#include "pages/history_page.h"

#include <iterator>
#include <memory>

#include "app/beacon_manager.h"
#include "app/user_text.h"
#include "pages/page_support.h"
#include "platform/kernel/text.h"
#include "platform/window/plot_control.h"
#include "res/resource_ids.h"

namespace {

const wchar_t* SpanName(kvEHistorySpan span) {
    switch (span) {
        case kvEHistorySpan::OneHour: return L"hour";
        case kvEHistorySpan::Day: return L"24 hours";
        // Leaves the switch, so a value outside the enumeration gets the same text as ten minutes,
        // which is also the length SpanLength gives it.
        case kvEHistorySpan::TenMinutes: break;
    }
    return L"10 minutes";
}

std::wstring FiguresText(const kvSHistoryFigures& figures) {
    if (!figures.any) return LoadUserText(IDS_HISTORY_EMPTY, L"No reports in this span.");
    wchar_t text[160];
    // A text from the string table must take its numbers in this order too: now, lowest, median,
    // highest, percent.
    FormatWide(text, std::size(text),
               LoadUserText(IDS_HISTORY_FIGURES, L"SNR now %d, lowest %d, median %d, highest %d;\nlocked %d%% of the time"),
               figures.current, figures.lowest, figures.median, figures.highest, figures.lockedPercent);
    return text;
}

}  // namespace

// The record will point into title's buffer, so title is loaded before the body runs and must not
// change afterwards.
kvCHistoryPage::kvCHistoryPage(HINSTANCE instance) : instance(instance), title(LoadPageTitle(IDS_HISTORY_TITLE)) {
    FillPageRecord(page, this->instance, IDD_HISTORY, title, HistoryPageProc);
}

BOOL HistoryPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return ForwardToPage(BeaconManager().historyPage, dialog, message, wParam, lParam);
}

BOOL kvCHistoryPage::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        dialog = window;
        return FALSE;
    case WM_DESTROY:
        dialog = nullptr;
        return FALSE;
    case WM_COMMAND:
        return HandleCommand(wParam);
    case WM_NOTIFY:
        return AnswerSheetNotification(lParam, [this] {
            BeaconManager().activePage = kHistoryActive;
            Refresh();
        });
    default:
        return FALSE;
    }
}

BOOL kvCHistoryPage::HandleCommand(WPARAM wParam) {
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_SPAN_10_MINUTES: span = kvEHistorySpan::TenMinutes; break;
    case IDC_SPAN_1_HOUR: span = kvEHistorySpan::OneHour; break;
    case IDC_SPAN_24_HOURS: span = kvEHistorySpan::Day; break;
    default: return FALSE;
    }
    Refresh();
    return TRUE;
}

void kvCHistoryPage::OnHistoryChanged(WPARAM, LPARAM) {
    if (dialog) Refresh();
}

void kvCHistoryPage::Refresh() {
    if (!dialog) return;
    const std::chrono::seconds length = SpanLength(span);
    const kvSHistoryCopy history = BeaconManager().history.Since(std::chrono::steady_clock::now(), length);
    // The steady clock picks the reports, so setting the system time does not shift the span; the
    // plot's axis needs wall time, here in seconds with a fraction.
    const double nowWall = static_cast<double>(HistoryMs(std::chrono::system_clock::now())) / 1000.0;
    kvSetPlotData(GetDlgItem(dialog, IDC_HISTORY_PLOT),
                  std::make_shared<const kvSPlotData>(HistoryPlot(history, length, nowWall)));
    SetWindowTextW(GetDlgItem(dialog, IDC_HISTORY_FIGURES), FiguresText(HistoryFigures(history)).c_str());
    wchar_t spanText[48];
    FormatWide(spanText, std::size(spanText), LoadUserText(IDS_HISTORY_SPAN, L"Last %s"), SpanName(span));
    SetWindowTextW(GetDlgItem(dialog, IDC_HISTORY_SPAN), spanText);
}

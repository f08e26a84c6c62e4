// What an export of long detailed notes to PDF costs: the whole build (fonts, blocks, measuring, cuts, drawing,
// the bytes) on its worker thread, for a 30,000-character notes text with its contents. Prints the median time
// of a few runs, the page count and the process's peak resident memory; the time is the last line.

#include "app/services/export/pdf/pdf_build.h"
#include "bench/median_ms.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace tavoni;

namespace {

constexpr int kRuns = 5;
constexpr qsizetype kNotesSize = 30000;

/// Notes in the shape the export writes: the header, numbered majors with their key-point box, numbered sub
/// headings, paragraphs, lists and a table.
QString notes()
{
    QString text = QStringLiteral("# 세포 생물학 — 상세노트\n\n2026년 12월 17일 · 1시간 12분 · 출처: "
                                  "[원본 강의](https://example.com/lecture)\n\n");
    for (int major = 1; text.size() < kNotesSize; ++major) {
        text += QStringLiteral("## 🌱 %1. 세포 호흡과 에너지 대사\n\n").arg(major);
        text += QStringLiteral("> **핵심 요약**\n>\n> **%1-1.** 포도당이 **ATP**로 바뀌어요\n> **%1-2.** 산소가 "
                               "마지막 전자 받개예요\n\n")
                    .arg(major);
        for (int sub = 1; sub <= 2; ++sub) {
            text += QStringLiteral("### %1-%2. 해당 과정과 시트르산 회로\n\n").arg(major).arg(sub);
            text += QStringLiteral("세포 호흡은 포도당을 분해해 **ATP**를 만드는 과정이에요. 미토콘드리아에서 "
                                   "일어나는 시트르산 회로와 전자 전달계가 핵심이에요. 자세한 내용은 "
                                   "[교과서](https://example.org) 3장을 보세요. 한 번 더 정리하면, 해당 과정은 "
                                   "세포질에서, 나머지는 미토콘드리아에서 일어나요.\n\n");
            text += QStringLiteral("- 세포질에서 일어나요\n  - 포도당 한 분자가 피루브산 두 분자로 나뉘어요\n"
                                   "- 산소가 필요하지 않아요\n\n");
        }
        text += QStringLiteral("| 단계 | 장소 | 생성 |\n|---|---|---|\n| 해당 과정 | 세포질 | 2 ATP |\n"
                               "| 시트르산 회로 | 미토콘드리아 기질 | 2 ATP |\n\n");
    }
    return text;
}

/// A line "Name:   1234 kB" of /proc/self/status, in megabytes.
double statusMegabytes(const char *name)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(name) + ':';
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return double(std::stoll(line.substr(prefix.size()))) * 1024 / 1e6;
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString text = notes();
    const pdf::PdfFonts fonts { QStringLiteral("Material Icons"), 0xE0F0 };
    QByteArray bytes;
    const double ms = bench::medianMs(
        kRuns, [] {},
        [&] {
            bytes = QCoro::waitFor(pdf::buildPdf(text, QStringLiteral("세포 생물학 — 상세노트"), true, fonts));
            return std::size_t(bytes.size());
        });
    static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page[^s]"));
    const qsizetype pages = QString::fromLatin1(bytes).count(pageObject);
    std::printf("notes: %lld characters, %lld pages, %.0f KB\n", qlonglong(text.size()), qlonglong(pages),
        double(bytes.size()) / 1024);
    std::printf("peak resident memory: %.1f MB\n", statusMegabytes("VmHWM"));
    std::printf("export_pdf (median of %d): %.1f ms\n", kRuns, ms);
    return 0;
}

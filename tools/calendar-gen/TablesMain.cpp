// Builds the calendar's packed tables from the public source data.
//   calendar-gen-tables <data folder> <output folder>
#include "CorrectionBuilder.h"
#include "DilaData.h"
#include "EraBuilder.h"
#include "RecordedMonths.h"
#include "SourceWriter.h"

#include "calendar/PackedTable.h"

#include <cstdio>
#include <exception>

using namespace zongpu::calendar;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: calendar-gen-tables <data folder> <output folder>\n");
        return 2;
    }
    try {
        const std::string data = argv[1];
        const std::string out = argv[2];
        const auto months = readDilaMonths(data + "/dila-time/months.tsv");
        const auto eras = readDilaEras(data + "/dila-time/eras.tsv");
        std::string newMoons = newMoonCorrectionText(months, eras);
        std::string terms = solarTermCorrectionText();
        const auto records = recordedMonths(months, eras);
        fitRecordedMonths(terms, newMoons, records);
        printAgreement(records);
        printCorrectionSummary("newMoonCorrections", newMoons);
        std::printf("  documented: 16600 characters, 14695 zeros, 1703 ones, 200 twos; first "
                    "non-zero: 25(2) 32(2) "
                    "45(2) 53(1)\n");
        printCorrectionSummary("solarTermCorrections", terms);
        std::printf("  documented: 7567 characters, 7315 zeros, 104 ones, 148 twos; first "
                    "non-zero: 14(2) 22(1) "
                    "35(2) 36(2) 37(2)\n");
        const std::string packedMoons = packTable(newMoons);
        const std::string packedTerms = packTable(terms);
        std::printf("packed: new moons %zu bytes, solar terms %zu bytes\n", packedMoons.size(),
                    packedTerms.size());
        writePackedSource(
            out + "/CorrectionTablesData.cpp", "calendar/CorrectionTables.h",
            {{"NewMoonCorrections", packedMoons}, {"SolarTermCorrections", packedTerms}},
            "calendar-gen-tables from dila-time/months.tsv and dila-time/eras.tsv",
            "Day corrections of the low-precision new moons and solar terms. New moons 619-1911 "
            "from the DILA Time Authority Database (CC BY-SA 3.0).");
        const std::string eraText = eraTableText(eras, months, data);
        const std::string packedEras = packTable(eraText);
        std::printf("era table: %zu bytes unpacked, %zu packed\n", eraText.size(),
                    packedEras.size());
        writePackedSource(
            out + "/EraTableData.cpp", "calendar/EraTable.h", {{"EraTable", packedEras}},
            "calendar-gen-tables from dila-time/eras.tsv, dila-time/months.tsv, "
            "early-reigns.tsv and personal-names.tsv",
            "Eras and reigns. From 221 BC: DILA Time Authority Database, Library and Information "
            "Center, Dharma Drum Institute of Liberal Arts, CC BY-SA 3.0.");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "calendar-gen-tables: %s\n", e.what());
        return 1;
    }
}

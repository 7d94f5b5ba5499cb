#pragma once

// Every output of the test genealogy built into the session's workbook as
// its window builds it, for the tests that read the pages of all of them.

#include <string>

namespace printedoutputs
{

inline const std::string kId = "湖南长沙张氏宗谱百忍堂";
inline const std::string kLineage = "卷零一";
inline const std::string kBiographies = "卷零二";
inline const std::string kName = "张氏宗谱";
inline const std::string kHall = "百忍堂";
inline const std::string kFont = "华文中宋";

struct BuildOptions {
    bool addRelation = false; // five-generation tables: the relation column
    std::string photo;        // the photo file of entries that print one
};

// Builds output `kind` ("hanging-vertical", "fivegen-horizontal-generation",
// "modern-vertical", "biography-rows" ...) of genealogy kId. False when the
// database or the biography volume cannot be read or the chart fails.
bool build(const std::string& kind, const BuildOptions& extra = {});

} // namespace printedoutputs

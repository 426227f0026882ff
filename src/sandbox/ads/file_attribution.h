// The attribution service with a local sink: each ad-revenue record becomes one JSON object a
// line in "attribution.jsonl" in the data directory, and is counted in memory.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/attribution.h"

namespace sandbox {

// Called on the main thread.
class FileAttribution : public attribution::AttributionService {
public:
    // An empty `data_dir` keeps the records in memory only.
    explicit FileAttribution(std::filesystem::path data_dir);

    void log_ad_revenue(const attribution::AdRevenueRecord& record) override;

    int record_count() const { return count_; }
    double revenue_total() const { return revenue_total_; }
    const std::filesystem::path& file() const { return file_; }

    // The line written for a record.
    static std::string to_json_line(const attribution::AdRevenueRecord& record);

private:
    std::filesystem::path file_;
    std::ofstream out_;
    bool write_failed_ = false;
    int count_ = 0;
    double revenue_total_ = 0;
};

}  // namespace sandbox

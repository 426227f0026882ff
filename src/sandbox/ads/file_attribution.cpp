/*
 * Appends ad-revenue records to a file as JSON lines while keeping a running count and revenue sum
 * in memory. The file is opened by the first record that needs it and then stays open. The first
 * failed open or write ends writing for the life of the object, but the count and sum go on.
 */
#include "sandbox/ads/file_attribution.h"

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace sandbox {

FileAttribution::FileAttribution(std::filesystem::path data_dir) {
    if (!data_dir.empty()) file_ = data_dir / "attribution.jsonl";
}

std::string FileAttribution::to_json_line(const attribution::AdRevenueRecord& record) {
    // The ordered type keeps the keys in the order they are inserted, so the fields of a line stay
    // in the order given here.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [key, value] : record.additional_parameters) params[key] = value;
    nlohmann::ordered_json line = {
        {"monetization_network", record.monetization_network},
        {"mediation_network", std::string(attribution::mediation_network_name(record.mediation_network))},
        {"revenue", record.revenue},
        {"currency", record.currency},
        {"additional_parameters", params},
    };
    // Replacement keeps a text that is not valid UTF-8 from making the record unwritable.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void FileAttribution::log_ad_revenue(const attribution::AdRevenueRecord& record) {
    ++count_;
    revenue_total_ += record.revenue;
    if (file_.empty() || write_failed_) return;
    // Append mode keeps the lines of earlier runs.
    if (!out_.is_open()) out_.open(file_, std::ios::app | std::ios::binary);
    if (out_) out_ << to_json_line(record) << '\n' << std::flush;
    if (!out_) {
        write_failed_ = true;
        engine::log_error("Attribution records cannot be written to " + file_.string() + "; keeping the count in memory");
    }
}

}  // namespace sandbox

/*
 * Turns a JSON description of entities into an immutable, shared model and answers questions about
 * it. A file is read whole into memory and then takes the same path as text given directly, and
 * the built-in model goes through that parser too. Reading is strict: one malformed entity or
 * attribute rejects the whole document, so a model that exists is complete. Lookups afterwards
 * only read the entity map.
 */
#include "delivery/XManagedObjectModel.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/foundation/Json.h"

namespace brontalzel {

namespace {

// A model is a few hundred bytes; anything near this is not one.
constexpr std::uintmax_t kMaxModelBytes = 1 << 20;

std::optional<std::string> readSmallFile(const std::filesystem::path& file) {
    std::error_code error;
    // The error_code overloads keep a missing or unreadable file from throwing; it ends as no
    // text.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxModelBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // The file may have shrunk since it was measured; cutting to the count really read leaves no
    // trailing zero bytes for the parser.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// The pointer refers into `object`, so it is valid only while that JSON value lives unchanged. A
// member of another type counts as missing.
const std::string* stringMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return nullptr;
    return found->get_ptr<const std::string*>();
}

std::optional<std::vector<XManagedObjectModel::Attribute>> readAttributes(const nlohmann::json& entity) {
    const auto list = entity.find("attributes");
    // The list must be present, but it may be empty: such an entity is defined with no attributes.
    if (list == entity.end() || !list->is_array()) return std::nullopt;
    std::vector<XManagedObjectModel::Attribute> attributes;
    for (const auto& item : *list) {
        if (!item.is_object()) return std::nullopt;
        const std::string* name = stringMember(item, "name");
        const std::string* type = stringMember(item, "type");
        // An empty type is accepted, an empty name is not. Type names are not checked against a
        // known set.
        if (!name || !type || name->empty()) return std::nullopt;
        attributes.push_back({*name, *type});
    }
    return attributes;
}

}  // namespace

std::shared_ptr<const XManagedObjectModel> XManagedObjectModel::modelWithContentsOfFile(
    const std::filesystem::path& file) {
    const auto text = readSmallFile(file);
    if (!text) return nullptr;
    return modelWithText(*text);
}

std::shared_ptr<const XManagedObjectModel> XManagedObjectModel::modelWithText(std::string_view text) {
    const auto document = platform::parseJson(text);
    if (!document || !document->is_object()) return nullptr;
    const auto entities = document->find("entities");
    if (entities == document->end() || !entities->is_array()) return nullptr;

    // Filled in place; any early return below drops the half-built model with its last pointer.
    std::shared_ptr<XManagedObjectModel> model(new XManagedObjectModel());
    for (const auto& entity : *entities) {
        if (!entity.is_object()) return nullptr;
        const std::string* name = stringMember(entity, "name");
        auto attributes = readAttributes(entity);
        if (!name || name->empty() || !attributes) return nullptr;
        // When two entities share a name, the later one replaces the earlier; their attributes are
        // not merged.
        model->entities_[*name] = std::move(*attributes);
    }
    return model;
}

std::shared_ptr<const XManagedObjectModel> XManagedObjectModel::errorLogsModel() {
    static const std::shared_ptr<const XManagedObjectModel> model = modelWithText(R"({"entities": [
        {"name": "ErrorLogs", "attributes": [{"name": "errorId", "type": "string"},
                                             {"name": "errorDesc", "type": "string"},
                                             {"name": "timeStamp", "type": "date"}]}]})");
    return model;
}

const std::vector<XManagedObjectModel::Attribute>* XManagedObjectModel::attributesOfEntity(
    const std::string& entity) const {
    const auto found = entities_.find(entity);
    // Points into the model's own map, so the caller must keep the model alive while using it.
    return found == entities_.end() ? nullptr : &found->second;
}

bool XManagedObjectModel::definesEntity(const std::string& entity, const std::vector<Attribute>& attributes) const {
    const auto* defined = attributesOfEntity(entity);
    if (!defined) return false;
    // Name and type must both match: against the built-in ErrorLogs, timeStamp as "date" is found,
    // timeStamp as "string" is not. An empty list is met by any defined entity.
    return std::all_of(attributes.begin(), attributes.end(), [defined](const Attribute& wanted) {
        return std::find(defined->begin(), defined->end(), wanted) != defined->end();
    });
}

}  // namespace brontalzel

#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brontalzel {

// The data model of the error log store, the library's own or one the host app ships: entities and
// their typed attributes. The compiled model is a JSON document:
//
//   {"entities": [{"name": "ErrorLogs",
//                  "attributes": [{"name": "errorId", "type": "string"},
//                                 {"name": "errorDesc", "type": "string"},
//                                 {"name": "timeStamp", "type": "date"}]}]}
//
// Members other than these are ignored.
class XManagedObjectModel {
public:
    struct Attribute {
        std::string name;
        std::string type;
        bool operator==(const Attribute&) const = default;
    };

    // The model in `file`; none when the file is missing, not a regular
    // file, larger than 1 MiB or not a model of the form above.
    static std::shared_ptr<const XManagedObjectModel> modelWithContentsOfFile(const std::filesystem::path& file);
    // The same from the document's text.
    static std::shared_ptr<const XManagedObjectModel> modelWithText(std::string_view text);
    // The model the library ships: "ErrorLogs" with errorId and errorDesc
    // (string) and timeStamp (date), so errors are kept without a host model.
    static std::shared_ptr<const XManagedObjectModel> errorLogsModel();

    // The attributes of `entity` in declared order; nullptr when the model
    // does not define it.
    const std::vector<Attribute>* attributesOfEntity(const std::string& entity) const;
    // The entity is defined and has every one of `attributes` (name and
    // type); further attributes do not matter.
    bool definesEntity(const std::string& entity, const std::vector<Attribute>& attributes) const;

private:
    XManagedObjectModel() = default;

    std::map<std::string, std::vector<Attribute>> entities_;
};

}  // namespace brontalzel

#pragma once
// The reader of VRML 1.0 and 2.0 text files: a line-oriented state machine that builds a scene's
// node tree, its prototypes, the node types the file declares and its routes.

#include <string>
#include <string_view>
#include <vector>

#include "importers/vrml/vrml_node.h"

namespace kq::vrml {

// The parse states; messages quote their names.
enum class TVRMLParserState {
    Header, Statement, NodeDefinition, NodeDefinitionBody, NodePrototype, NodeProperties, NodePropertyValue,
    NodeFieldDefinition, IgnoreFieldDefinition, UseNode, GetNodeValue, mfBeginNodeValue, mfNodeValue, Route,
    NodePrototypeBody, PrototypePropertyMappingCheck, PrototypePropertyMapping, ScriptFields, ExternPrototype,
    ExternPrototypeFiles,
};

const char* VRMLParserStateName(TVRMLParserState state);

// Files whose external prototypes are being loaded, outermost first: a file met again would load
// forever, and the chain's length is capped.
using TVRMLLoadChain = std::vector<std::string>;

// Reads the file into the scene; Chain holds the files that led to this one.
void LoadVRMLFile(TVRML& scene, const std::string& fileName, const TVRMLLoadChain& chain);
// The same from text in memory, as if read from FileName (the fuzz target uses it).
void LoadVRMLText(TVRML& scene, std::string_view text, const std::string& fileName);

} // namespace kq::vrml

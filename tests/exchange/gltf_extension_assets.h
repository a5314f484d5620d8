// glTF assets of the unit square that use or require extensions, written as the reference
// validator wants them (the positions' bounds, a buffer of its true length, a scene): each of
// the material, technique and light extensions the reader passes over, with the notes its
// import gives, and assets whose base colour texture carries a texture transform.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "gltf_fixture.h"

namespace zelkor::test {

// A PNG of one pixel, as a data URI: the image the textures of these assets show.
inline constexpr const char* kOnePixelPng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA"
    "60e6kgAAAABJRU5ErkJggg==";

// The members an asset of the square adds to the plain one (each a JSON text of members,
// ending without a comma, or empty).
struct SquareMembers {
    std::string root;       // members of the asset itself ("extensionsUsed", "materials", ...)
    std::string primitive;  // members of the square's one primitive
    std::string node;       // members of the one node that places it
    // The "nodes" and "scenes" members in place of the one node's and the one scene's.
    std::string placements;
};

inline SquareMembers square_members(std::string root, std::string primitive = "",
                                    std::string node = "") {
    SquareMembers m;
    m.root = std::move(root);
    m.primitive = std::move(primitive);
    m.node = std::move(node);
    return m;
}

// The square's GLB JSON (its buffer the binary chunk of A's bytes) with M's members.
inline std::string square_json(const SquareAsset& a, const SquareMembers& m) {
    const auto tail = [](const std::string& members) {
        return members.empty() ? "" : "," + members;
    };
    return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" +
           std::to_string(a.bin.bytes.size()) + "}],\"bufferViews\":[" + view_json(a.pos_at, 48) +
           "," + view_json(a.uv_at, 32) + "," + view_json(a.idx_at, 12) +
           "],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":4,\"type\":"
           "\"VEC3\",\"min\":[0,0,0],\"max\":[1,1,0]}," +
           accessor_json(1, 5126, 4, "VEC2") + "," + accessor_json(2, 5123, 6, "SCALAR") +
           "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"TEXCOORD_0\":1},"
           "\"indices\":2" +
           tail(m.primitive) + "}]}]," +
           (m.placements.empty()
                ? "\"nodes\":[{\"mesh\":0" + tail(m.node) + "}],\"scenes\":[{\"nodes\":[0]}]"
                : m.placements) +
           ",\"scene\":0" + tail(m.root) + "}";
}

// "extensionsUsed" and "extensionsRequired" both naming NAMES (a JSON list's items).
inline std::string required_members(const std::string& names) {
    return "\"extensionsUsed\":[" + names + "],\"extensionsRequired\":[" + names + "]";
}

// One asset and the notes its import gives.
struct NotedAsset {
    const char* name;
    SquareMembers members;
    std::vector<std::string> notes;
};

// The square, its primitive painted with material 0, requiring each extension that changes
// only what the reader does not read: materials (every KHR_materials_ one), the technique
// that shades them, and lights.
inline std::vector<NotedAsset> passed_over_assets() {
    const auto material = [](const std::string& name, const std::string& body) {
        return required_members("\"" + name + "\"") + ",\"materials\":[{\"extensions\":{\"" + name +
               "\":" + body + "}}]";
    };
    const std::string painted = "\"material\":0";
    const auto note = [](const std::string& name, const std::string& what, const std::string& on) {
        return "the extension " + name + " was not read: it changes only " + what +
               ", which the import does not read (it is on " + on + ")";
    };
    const std::string materials = "the materials";
    return {
        {"unlit",
         square_members(material("KHR_materials_unlit", "{}"), painted),
         {note("KHR_materials_unlit", materials, "1 of the materials")}},
        {"transmission",
         square_members(material("KHR_materials_transmission", "{\"transmissionFactor\":0.5}"),
                        painted),
         {note("KHR_materials_transmission", materials, "1 of the materials")}},
        {"clearcoat, as every other material extension",
         square_members(material("KHR_materials_clearcoat", "{\"clearcoatFactor\":1}"), painted),
         {note("KHR_materials_clearcoat", materials, "1 of the materials")}},
        {"specular-glossiness with emissive strength",
         square_members(
             required_members(
                 "\"KHR_materials_pbrSpecularGlossiness\",\"KHR_materials_emissive_strength\"") +
                 ",\"materials\":[{\"emissiveFactor\":[1,1,1],\"extensions\":{"
                 "\"KHR_materials_pbrSpecularGlossiness\":{\"diffuseFactor\":[1,0.5,0.25,1],"
                 "\"glossinessFactor\":0.5},\"KHR_materials_emissive_strength\":"
                 "{\"emissiveStrength\":4}}}]",
             painted),
         {note("KHR_materials_pbrSpecularGlossiness", materials, "1 of the materials"),
          note("KHR_materials_emissive_strength", materials, "1 of the materials")}},
        {"variants",
         square_members(
             required_members("\"KHR_materials_variants\"") +
                 ",\"extensions\":{\"KHR_materials_variants\":{\"variants\":[{\"name\":\"red\"},"
                 "{\"name\":\"blue\"}]}},\"materials\":[{\"name\":\"red\"},{\"name\":\"blue\"}]",
             painted + ",\"extensions\":{\"KHR_materials_variants\":{\"mappings\":[{"
                       "\"material\":0,\"variants\":[0]},{\"material\":1,\"variants\":[1]}]}}"),
         {note("KHR_materials_variants", materials, "the asset and 1 of the meshes")}},
        {"techniques",
         square_members(
             required_members("\"KHR_techniques_webgl\"") +
                 ",\"extensions\":{\"KHR_techniques_webgl\":{\"programs\":[{\"fragmentShader\":0,"
                 "\"vertexShader\":1}],\"shaders\":[{\"type\":35632,\"uri\":\"data:text/plain;"
                 "base64,dm9pZCBtYWluKCl7fQ==\"},{\"type\":35633,\"uri\":\"data:text/plain;base64,"
                 "dm9pZCBtYWluKCl7fQ==\"}],\"techniques\":[{\"program\":0}]}},\"materials\":[{"
                 "\"extensions\":{\"KHR_techniques_webgl\":{\"technique\":0}}}]",
             painted),
         {note("KHR_techniques_webgl", "the materials' shaders",
               "the asset and 1 of the materials")}},
        {"lights",
         square_members(
             required_members("\"KHR_lights_punctual\"") +
                 ",\"extensions\":{\"KHR_lights_punctual\":{\"lights\":[{\"type\":\"point\","
                 "\"intensity\":20}]}}",
             "", "\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}"),
         {note("KHR_lights_punctual", "the lights", "the asset and 1 of the nodes")}},
    };
}

// The members of an asset whose material 0 has a base colour texture whose texture info adds
// INFO_MEMBERS (such as "texCoord":1) and carries the texture transform TRANSFORM (no transform
// when it is empty), and whose other textures are OTHER_TEXTURES (members of the material,
// such as a normal texture's); the asset requires KHR_texture_transform.
inline SquareMembers transformed_texture(const std::string& transform,
                                         const std::string& info_members = "",
                                         const std::string& other_textures = "") {
    const std::string ext =
        transform.empty() ? "" : ",\"extensions\":{\"KHR_texture_transform\":" + transform + "}";
    SquareMembers m;
    m.root = required_members("\"KHR_texture_transform\"") +
             ",\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0" +
             (info_members.empty() ? "" : "," + info_members) + ext + "}}" +
             (other_textures.empty() ? "" : "," + other_textures) +
             "}],\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"" + kOnePixelPng + "\"}]";
    m.primitive = "\"material\":0";
    return m;
}

}  // namespace zelkor::test

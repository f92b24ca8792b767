// The program-wide buffers every object store reads into. A pointer handed out by
// ReadGeometry or ReadAttributes stays valid only until the next such call on any store.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mapdata/map_header.h"

namespace qx {

inline constexpr std::size_t kGeometryBufferSize = kMaxGeometryBytes;  // 8192 points
inline constexpr std::size_t kAttributeBufferSize = kMaxAttributeBytes;

namespace detail {
inline TGridPoint geometryPoints[kGeometryBufferSize / sizeof(TGridPoint)];
inline std::uint8_t attributeBytes[kAttributeBufferSize];
}  // namespace detail

// kGeometryBufferSize bytes, aligned for TGridPoint.
inline std::uint8_t* GeometryBuffer() { return reinterpret_cast<std::uint8_t*>(detail::geometryPoints); }
inline std::uint8_t* AttributeBuffer() { return detail::attributeBytes; }  // kAttributeBufferSize bytes
// The geometry buffer seen as points.
inline TGridPoint* GeometryPoints() { return detail::geometryPoints; }

}  // namespace qx

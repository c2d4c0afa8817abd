// Where a draw's vertices come from: the device's streams, the caller's own vertices, or a rectangle list's
// corners. GL has no rectangles, and the fourth corner of each is worked out from the vertices themselves: a
// list read from vertex buffers has its corners read back from GL's copy of the buffers, and every list draws
// as triangles from the scratch buffer.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>

#include "platform/sdk/gfx/gl/frame_replayer.h"
#include "platform/sdk/gfx/gl/gl_states.h"
#include "platform/sdk/gfx/gl/rectangle_list.h"
#include "platform/sdk/gfx/gl/shader_compiler.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"

namespace gfx::gl {

void FrameReplayer::SourcesFor(const Command& c, StreamSources* sources, uint32_t* first, uint32_t* count) {
  for (uint32_t s = 0; s < kGfxStreamCount; ++s)
    (*sources)[s] = {BufferFor(c.streams[s], GL_ARRAY_BUFFER), c.stream_offsets[s], c.stream_strides[s]};
  *first = c.call.indexed ? 0 : c.call.start;
  *count = c.call.count;
  const bool rectangles = c.call.primitive == kGfxRectList;
  if (c.user_vertices.empty()) {
    if (rectangles) {
      *count = ExpandBufferRectangles(c, sources);
      *first = 0;
    }
    return;
  }
  // The caller's own vertices stand in for stream 0.
  if (rectangles) {
    const std::vector<uint8_t> expanded =
        ExpandRectangleList(c.user_vertices.data(), c.user_vertices.size(), c.call.user_stride, c.elements, 0);
    Scratch(expanded);
    *count = c.call.user_stride != 0 ? static_cast<uint32_t>(expanded.size() / c.call.user_stride) : 0;
  } else {
    Scratch(c.user_vertices);
  }
  (*sources)[0] = {user_buffer_, 0, c.call.user_stride};
  *first = 0;
}

void FrameReplayer::BindVertices(const Command& c, const GlProgram& program, const StreamSources& sources) {
  glBindVertexArray(vertex_array_);
  for (const VertexInput& input : program.vertex->inputs) {
    const GLuint location = input.location;
    const GfxVertexElement* element = nullptr;
    for (const GfxVertexElement& e : c.elements)
      if (e.usage == input.usage && e.usage_index == input.usage_index) element = &e;
    const AttributeFormat format = element ? AttributeFormatOf(element->type) : AttributeFormat{};
    const StreamSource* source = element && element->stream < kGfxStreamCount ? &sources[element->stream] : nullptr;
    if (!source || !source->buffer || format.size == 0) {
      glDisableVertexAttribArray(location);
      glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
      continue;
    }
    glBindBuffer(GL_ARRAY_BUFFER, source->buffer);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, format.size, format.type, format.normalised, static_cast<GLsizei>(source->stride),
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(source->offset + element->offset)));
  }
}

void FrameReplayer::Scratch(const std::vector<uint8_t>& bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, user_buffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STREAM_DRAW);
}

std::vector<uint8_t> FrameReplayer::ReadBuffer(uint64_t serial, uint64_t offset, uint64_t bytes) {
  const auto found = buffers_.find(serial);
  if (found == buffers_.end() || offset >= found->second->size) return {};
  bytes = std::min<uint64_t>(bytes, found->second->size - offset);
  std::vector<uint8_t> out(bytes);
  glBindBuffer(GL_COPY_READ_BUFFER, found->second->name);
  glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), out.data());
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
  return out;
}

uint32_t FrameReplayer::ExpandBufferRectangles(const Command& c, StreamSources* sources) {
  // What a stream's vertex is here: the bytes its elements reach, not the stride.
  std::array<uint32_t, kGfxStreamCount> reach{};
  for (const GfxVertexElement& e : c.elements)
    if (e.stream < kGfxStreamCount && c.streams[e.stream].serial)
      reach[e.stream] = std::max<uint32_t>(reach[e.stream], e.offset + GfxUtil_GetDeclTypeSize(e.type));
  uint64_t corners = c.call.count;
  if (c.call.indexed) {
    // As many as the index buffer holds from the first one, as the draw of other lists asks.
    if ((uint64_t{c.call.start} + corners) * IndexBytes(c) > c.indices.size) return 0;
  } else {
    // As many as some stream holds from the first: past them nothing is read. Streams that do not move on
    // (stride 0) give every corner the same vertex, so one rectangle shows what all of them would.
    uint64_t held = 3;
    for (uint32_t s = 0; s < kGfxStreamCount; ++s) {
      const uint64_t offset = c.stream_offsets[s], stride = c.stream_strides[s], size = c.streams[s].size;
      if (reach[s] == 0 || stride == 0 || offset >= size) continue;
      const uint64_t vertices = (size - offset) / stride;
      if (vertices > c.call.start) held = std::max(held, vertices - c.call.start);
    }
    corners = std::min(corners, held);
  }
  // GL counts the vertices it draws in an int.
  corners = std::min<uint64_t>(corners, uint64_t{INT32_MAX} / 6 * 3) / 3 * 3;
  if (corners == 0) return 0;
  // The vertex each corner is: the next one, or the next index's plus the base vertex.
  std::vector<int64_t> vertices(corners);
  if (c.call.indexed) {
    const uint32_t size = IndexBytes(c);
    const std::vector<uint8_t> raw = ReadBuffer(c.indices.serial, uint64_t{c.call.start} * size, corners * size);
    if (raw.size() != corners * size) return 0;
    for (uint64_t i = 0; i < corners; ++i) {
      uint32_t index = 0;
      std::copy_n(raw.data() + i * size, size, reinterpret_cast<uint8_t*>(&index));
      vertices[i] = int64_t{index} + c.call.base_vertex;
    }
  } else {
    for (uint64_t i = 0; i < corners; ++i) vertices[i] = int64_t{c.call.start} + static_cast<int64_t>(i);
  }
  const auto [low, high] = std::minmax_element(vertices.begin(), vertices.end());
  std::vector<uint8_t> scratch;
  for (uint32_t s = 0; s < kGfxStreamCount; ++s) {
    const uint32_t vertex_bytes = reach[s];
    if (vertex_bytes == 0) continue;
    // The vertices from the lowest to the highest the corners name, as far as the buffer holds them.
    const auto held = buffers_.find(c.streams[s].serial);
    const uint64_t size = held != buffers_.end() ? held->second->size : 0;
    const uint64_t offset = c.stream_offsets[s], stride = c.stream_strides[s];
    const uint64_t last = stride != 0 && offset < size ? (size - offset) / stride : 0;
    const uint64_t from = std::min<uint64_t>(static_cast<uint64_t>(std::max<int64_t>(*low, 0)), last);
    const uint64_t to = std::min<uint64_t>(static_cast<uint64_t>(std::max<int64_t>(*high, 0)), last);
    const std::vector<uint8_t> read =
        ReadBuffer(c.streams[s].serial, offset + from * stride, (to - from) * stride + vertex_bytes);
    const std::vector<uint8_t> gathered = GatherVertices(read.data(), read.size(), static_cast<int64_t>(from * stride),
                                                         c.stream_strides[s], vertex_bytes, vertices);
    const std::vector<uint8_t> expanded =
        ExpandRectangleList(gathered.data(), gathered.size(), vertex_bytes, c.elements, s);
    (*sources)[s] = {user_buffer_, scratch.size(), vertex_bytes};
    scratch.insert(scratch.end(), expanded.begin(), expanded.end());
  }
  Scratch(scratch);
  return static_cast<uint32_t>(corners / 3 * 6);
}

}  // namespace gfx::gl

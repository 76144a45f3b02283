/*
 * Writes and reads a list of parameter descriptions as one flat run of fields, for the answers to
 * kInstantiate and kTakeEvents. No tags separate the fields, so both functions must keep the same
 * order and types; a change to one needs the same change in the other.
 */
#include "child/PluginProtocol.h"

void AddParameters(MessageWriter& writer, const std::vector<ParameterInfo>& parameters) {
  writer.Add(static_cast<uint32_t>(parameters.size()));
  for (const ParameterInfo& p : parameters) {
    writer.Add(p.index).Add(p.name).Add(p.exactName).Add(p.type).Add(p.defaultValue).Add(p.min).Add(p.max);
    // The count goes first so the reader can size its list; a parameter without elements writes 0
    // and goes straight on to its group.
    writer.Add(static_cast<uint32_t>(p.elements.size()));
    for (const OptionElement& e : p.elements) writer.Add(e.name).Add(e.value);
    writer.Add(p.group).Add(static_cast<uint8_t>(p.visible)).Add(p.displayName);
  }
}

std::vector<ParameterInfo> TakeParameters(MessageReader& reader) {
  std::vector<ParameterInfo> parameters(reader.Take<uint32_t>());
  for (ParameterInfo& p : parameters) {
    p.index = reader.Take<FFUInt32>();
    p.name = reader.TakeString();
    p.exactName = reader.TakeString();
    p.type = reader.Take<FFUInt32>();
    p.defaultValue = reader.Take<float>();
    p.min = reader.Take<float>();
    p.max = reader.Take<float>();
    p.elements.resize(reader.Take<uint32_t>());
    for (OptionElement& e : p.elements) {
      e.name = reader.TakeString();
      e.value = reader.Take<float>();
    }
    p.group = reader.TakeString();
    p.visible = reader.Take<uint8_t>() != 0;
    p.displayName = reader.TakeString();
  }
  return parameters;
}

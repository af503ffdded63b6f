/*
 * Fills a CFormField from a field dictionary and renames fields through the host's forms table.
 * Read takes the type, flags, options, maximum length and default value from the field or its
 * nearest ancestor, and the names from the field itself. It sets valid only after every read has
 * succeeded. Rename needs the field that Read stored.
 */
#include "document/CFormField.h"

#include "host/Tables.h"

namespace tessarin {
namespace {

host::CosTable& Cos() { return *host::Tables().cos; }

// Caps the walk up "Parent", so a cycle of parents ends with a null result.
constexpr int kMaxFieldDepth = 64;

// For example, a widget without "FT" whose parent has "FT" /Tx yields /Tx on the second step.
host::CosObj InheritedEntry(host::CosObj node, const std::string& key) {
  for (int depth = 0; depth < kMaxFieldDepth && !node.IsNull(); ++depth) {
    host::CosObj value = Cos().DictGet(node, key);
    if (!value.IsNull()) return value;
    node = Cos().DictGet(node, "Parent");
  }
  return {};
}

// Names give their text, strings are decoded from PDF text when the extra table exists, and other
// types give empty.
std::string TextOf(const host::CosObj& obj) {
  if (obj.IsNull()) return {};
  if (Cos().Type(obj) == host::CosType::Name) return Cos().NameValue(obj);
  if (Cos().Type(obj) != host::CosType::String) return {};
  const std::string bytes = Cos().StringBytes(obj);
  return host::Tables().extra ? host::Tables().extra->TextFromPDText(bytes) : bytes;
}

std::int64_t IntegerOf(const host::CosObj& obj) {
  return !obj.IsNull() && Cos().Type(obj) == host::CosType::Integer ? Cos().IntegerValue(obj) : 0;
}

}  // namespace

void CFormField::Read(const host::CosObj& object, bool isTerminal) {
  field = object;
  terminal = isTerminal;
  valid = false;
  try {
    // Without a forms table only the field's own "T" is used, not its full name.
    fullName = host::Tables().forms ? host::Tables().forms->FieldFullName(object) : TextOf(Cos().DictGet(object, "T"));
    fieldType = TextOf(InheritedEntry(object, "FT"));
    alternateName = TextOf(Cos().DictGet(object, "TU"));
    mappingName = TextOf(Cos().DictGet(object, "TM"));
    defaultValue = TextOf(InheritedEntry(object, "DV"));
    if (terminal && host::Tables().forms) value = host::Tables().forms->FieldValueText(object);
    flags = static_cast<std::uint32_t>(IntegerOf(InheritedEntry(object, "Ff")));
    const host::CosObj options = InheritedEntry(object, "Opt");
    hasOptions = !options.IsNull() && Cos().Type(options) == host::CosType::Array;
    optionCount = hasOptions ? Cos().ArrayLength(options) : 0;
    maxLength = static_cast<int>(IntegerOf(InheritedEntry(object, "MaxLen")));
    valid = true;
  } catch (const host::HostError&) {
  }
}

bool CFormField::Rename(host::PDDoc doc, const std::string& newName) {
  if (field.IsNull() || !host::Tables().forms) return false;
  try {
    host::Tables().forms->FieldRename(doc, field, newName);
    fullName = newName;
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

}  // namespace tessarin

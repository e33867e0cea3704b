// The two DOM helpers every page module shares: building an element (user text goes in
// through `textContent` only) and telling a text field from the other inputs.

/**
 * A new `tag` element of `doc` with the class, the text and the attributes given; each
 * may be left out (undefined).
 */
export function el(doc, tag, className, text, attributes) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  if (attributes) {
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  }
  return node;
}

// Inputs whose value is not text the user is typing.
const NON_TEXT_INPUTS = new Set([
  'checkbox',
  'radio',
  'button',
  'submit',
  'reset',
  'image',
  'file',
  'range',
  'color',
  'hidden',
]);

/** Whether `node` is a field the user types text into (a text area or a text input). */
export function isTextField(node) {
  if (!node || node.nodeType !== 1) return false;
  if (node.tagName === 'TEXTAREA') return true;
  if (node.tagName !== 'INPUT') return false;
  return !NON_TEXT_INPUTS.has((node.getAttribute('type') ?? 'text').toLowerCase());
}

/**
 * Whether a field's text is the stored text: a text area gives line breaks as LF, so a
 * stored CR LF or CR is the same text, and focusing such a name changes nothing.
 */
export function sameText(stored, value) {
  return (
    stored === value || (typeof stored === 'string' && stored.replace(/\r\n?/g, '\n') === value)
  );
}

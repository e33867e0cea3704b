// The keys of the document's history: Control+Z undoes, Control+Shift+Z and Control+Y redo.
// Inside a text field they belong to the field (its typing), so the caller asks only when
// the focus is elsewhere.

/** 'undo', 'redo', or null for a key press that is neither. */
export function historyKey(event) {
  if (!event.ctrlKey || event.altKey || event.metaKey) return null;
  const key = typeof event.key === 'string' ? event.key.toLowerCase() : '';
  if (key === 'z') return event.shiftKey ? 'redo' : 'undo';
  if (key === 'y' && !event.shiftKey) return 'redo';
  return null;
}

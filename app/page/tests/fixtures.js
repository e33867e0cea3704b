// Records in the JSON form the native side sends, shared by the page tests.

/** An evidence row with every field at its default; `fields` overrides any of them. */
export function evidenceRecord(number, fields = {}) {
  return {
    attributes: [],
    number,
    code: '',
    name: `Row ${number}`,
    date: '',
    time: '',
    link: '',
    notes: '',
    type: '',
    credibility: 'medium',
    relevance: 'medium',
    flag: 'none',
    values: [],
    extra: [],
    ...fields,
  };
}

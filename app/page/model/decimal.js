// Numbers that the document keeps as text (evidence numbers, `lastIndex`, column
// widths): reading them leniently and writing them back as plain decimal digits.

// Optional sign, digits with an optional fraction, surrounding white space allowed.
// No exponents, hexadecimal or "Infinity": those are not how a person numbers a row.
const DECIMAL = /^\s*[+-]?(?:\d+(?:\.\d*)?|\.\d+)\s*$/;

/** The finite value of a decimal text, or null when the text is not one. */
export function readDecimal(value) {
  if (typeof value !== 'string' || !DECIMAL.test(value)) return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
}

/**
 * A finite number as plain decimal text: whole numbers as digits only, however large
 * ("100000000000000000000000", never "1e+23"), and without a sign for zero.
 */
export function decimalText(number) {
  if (Number.isInteger(number)) return BigInt(number).toString();
  return String(number);
}

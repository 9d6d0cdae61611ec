// All 256 entries of the four tables, a column group per channel.

const tableNames = ['standard', 'optimized', 'cutoff', 'result'];

export function renderTable(element, channels) {
  const suffix = (c) => (c.name === 'single' ? '' : ` ${c.name}`);
  let head = '<thead><tr><th scope="col">code</th>';
  for (const c of channels) {
    for (const t of tableNames) head += `<th scope="col">${t}${suffix(c)}</th>`;
  }
  head += '</tr></thead>';
  const rows = [];
  for (let i = 0; i < 256; ++i) {
    let row = `<tr><th scope="row">${i}</th>`;
    for (const c of channels) {
      for (const t of tableNames) {
        const table = c[t];
        row += `<td>${i < table.length ? table[i] : ''}</td>`;
      }
    }
    rows.push(row + '</tr>');
  }
  element.innerHTML = head + '<tbody>' + rows.join('') + '</tbody>';
}

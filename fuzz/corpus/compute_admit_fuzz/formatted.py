def compute(data):
    def share(row):
        return row['n'] / total if total else 0
    total = sum(r['n'] for r in data['rows'])
    return f"{total:.2f} {len(data)!r}" + str([share(r) for r in data['rows']])

def compute(data):
    ranked = sorted(data['stores'], key=lambda r: (-r['sales'], r['name']))
    return [{'rank': i + 1, 'name': r['name']} for i, r in enumerate(ranked[:5])]

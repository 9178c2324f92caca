def compute(data):
    [0 for eval in []]
    def g(p=print, x: 'int' = 0x1for):
        return eval(f'{x # }
}')
    return g()
